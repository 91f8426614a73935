#pragma once
// Keeps the window on the application's own page: navigations anywhere else
// are refused, and web links that the user follows open in the system browser.

#include <string_view>

#include "shell/shell.hpp"

namespace tandrel::shell {

void guard_navigation(Shell& shell);

// Starts the desktop's opener (xdg-open, else gio open, found on the search
// path) with `url` and does not wait for it. False when it cannot be started.
bool open_in_system_browser(std::string_view url);

}  // namespace tandrel::shell
