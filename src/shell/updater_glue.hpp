#pragma once
// The page's self-updater operations ("updater:check", "updater:download",
// "updater:install", "updater:download_and_install"), answered by the core's
// updater off the main thread. Progress reaches the page as
// "tandrel://updater-progress" events; the answer comes back on the main
// thread. Restarting after an install is `process:restart`, not ours.

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_handle.hpp"
#include "profiles/result.hpp"
#include "update/updater.hpp"

namespace tandrel::shell {

class UpdaterGlue {
  public:
    // The value to resolve the page's promise with, or the text to reject it with.
    using Reply = std::function<void(Result<nlohmann::ordered_json>)>;

    // `app` must outlive the glue; its emit is called from the worker thread.
    explicit UpdaterGlue(AppHandle& app, update::Settings settings = update::product_settings());

    // True when `op` is one of the four operations: the work is queued and
    // `reply` is called exactly once, later, on the thread of GLib's default
    // main context. False for any other op, and `reply` is never called.
    // The operations take no arguments; `args` is accepted and ignored.
    bool handle(std::string_view op, const nlohmann::ordered_json& args, Reply reply);

  private:
    update::Updater updater_;
};

}  // namespace tandrel::shell
