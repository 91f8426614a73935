#pragma once
// The command handler: the page's messages to the native side, answered on
// the main thread (commands of the table, shell operations of the capability
// list), and the bridge script that the page calls them through.

#include "shell/shell.hpp"

namespace tandrel::shell {

// Injects the bridge script into `manager` (top frame only) and registers
// the message handler that answers it.
void install_bridge(Shell& shell, WebKitUserContentManager* manager);

}  // namespace tandrel::shell
