#pragma once
// The one place where the page's updater operations (updater:check,
// updater:download, updater:install, updater:download_and_install) arrive.
// The self-updater answers them; its progress goes to the page as
// "tandrel://updater-progress" events through `app`.

#include <string_view>

#include "app_handle.hpp"
#include "bridge/request_json.hpp"
#include "shell/page_reply.hpp"

namespace tandrel::shell {

// Called on the main thread for an allowed updater operation. `reply` may be
// settled later and from any thread; work that takes long must not hold the
// main thread.
void handle_updater_operation(std::string_view op, const bridge::Json& args, AppHandle& app,
                              PageReply reply);

}  // namespace tandrel::shell
