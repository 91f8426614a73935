#pragma once
// Lines of a tool's output, split the way every reader of such output here
// expects: at each line feed, a carriage return just before it dropped, and the
// text after the last line feed a line of its own only when it is not empty.

#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

std::vector<std::string> split_lines(std::string_view text);

}  // namespace tandrel
