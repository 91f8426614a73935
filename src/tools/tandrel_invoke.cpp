// tandrel-invoke NAME [JSON-ARGS]: one command of the application's table, run
// in this process and environment, as the page would run it.

#include <iostream>
#include <string>
#include <vector>

#include "app_cli.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tandrel::run_invoke_cli(tandrel::command_table(), args, std::cout, std::cerr);
}
