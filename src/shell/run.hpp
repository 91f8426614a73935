#pragma once

#include "app.hpp"

namespace tandrel::shell {

// Wires the application, builds it and runs its event loop; returns the
// process's exit status once the application ends. `extra_commands` (the
// end-to-end build's test rows) answer names that the application's table
// does not hold.
//
// Options of our own: --automation (the window is driven by WebKitWebDriver).
int run(int argc, char** argv, const CommandTable* extra_commands = nullptr);

}  // namespace tandrel::shell
