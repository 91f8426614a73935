#pragma once
// The one place where the page's updater operations (updater:check,
// updater:download, updater:install, updater:download_and_install) arrive.
// The self-updater answers them; its progress goes to the page as
// "tandrel://updater-progress" events through `app`.

#include <string_view>

#include "bridge/request_json.hpp"
#include "shell/page_reply.hpp"
#include "shell/shell.hpp"

namespace tandrel::shell {

// Called on the main thread for an allowed updater operation; the updater
// works off the main thread and settles `reply` later.
void handle_updater_operation(Shell& shell, std::string_view op, const bridge::Json& args,
                              PageReply reply);

}  // namespace tandrel::shell
