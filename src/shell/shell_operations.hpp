#pragma once
// The window, application and process operations of the capability list,
// run on the main thread for the page.

#include <string_view>

#include "bridge/request_json.hpp"
#include "shell/shell.hpp"

namespace tandrel::shell {

// Runs an allowed operation other than the updater's; the result or the
// error text that answers the page.
CommandReply run_shell_operation(Shell& shell, std::string_view op, const bridge::Json& args);

// What a close request does to a window: hide it; the request is refused.
void hide_on_close(GtkWindow* window);

// The reopen request: show window `main` and give it focus.
void reopen(Shell& shell);

}  // namespace tandrel::shell
