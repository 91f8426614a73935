#pragma once
// The command-line harness over the command table: one command, run in this
// process and this environment, as the page would run it.

#include <ostream>
#include <span>
#include <string>

#include "app.hpp"

namespace tandrel {

// `args` is NAME [JSON-ARGS] (the arguments object, "{}" when left out).
// Prints the result as compact JSON on `out` and returns 0, or prints the
// error text on `err` and returns 1; each event the command emits goes to
// `err` as one line "event NAME JSON". Returns 2 after a usage message.
int run_invoke_cli(const CommandTable& table, std::span<const std::string> args, std::ostream& out,
                   std::ostream& err);

}  // namespace tandrel
