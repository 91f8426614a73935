#pragma once
// Runs a program by absolute path with an argument vector, its input empty and
// its output dropped, and gives its exit status (-1 when it could not start).

#include <string>
#include <vector>

namespace tandrel::testing {

int run_program(const std::vector<std::string>& argv);

}  // namespace tandrel::testing
