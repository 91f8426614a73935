/*
 * Queues page events as JavaScript calls from any thread and runs them on the main loop. emit()
 * turns each event into a script and appends it under the mutex. At most one idle source at a time
 * drains the whole queue into the attached view. attach() and detach() switch the view and whether
 * emit accepts events.
 */
#include "shell/event_channel.hpp"

#include <fmt/format.h>

namespace tandrel::shell {

void EventChannel::attach(WebKitWebView* view) {
    std::lock_guard lock(mutex_);
    view_ = view;
    open_ = view != nullptr;
}

void EventChannel::detach() {
    attach(nullptr);
}

Status EventChannel::emit(std::string_view event, const nlohmann::json& payload) {
    auto text = [](const nlohmann::json& j) {
        // Invalid UTF-8 is replaced instead of thrown, so a bad string cannot make emit throw.
        return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string script = fmt::format("window.__TANDREL__&&window.__TANDREL__.__emit({},{});",
                                     text(std::string(event)), text(payload));
    std::lock_guard lock(mutex_);
    if (!open_) return fail(fmt::format("Cannot send {}: the window is gone", event));
    pending_.push_back(std::move(script));
    // deliver clears scheduled_ under the same lock that takes the queue, so a later emit starts a
    // fresh source.
    if (!scheduled_) {
        scheduled_ = true;
        // An idle source, also from the main thread, so that events from every
        // thread keep one order and a command's events follow its answer.
        g_idle_add_full(G_PRIORITY_DEFAULT, &EventChannel::deliver,
                        new std::shared_ptr<EventChannel>(shared_from_this()),
                        [](gpointer p) { delete static_cast<std::shared_ptr<EventChannel>*>(p); });
    }
    return {};
}

gboolean EventChannel::deliver(gpointer data) {
    EventChannel& self = **static_cast<std::shared_ptr<EventChannel>*>(data);
    std::deque<std::string> batch;
    WebKitWebView* view = nullptr;
    {
        std::lock_guard lock(self.mutex_);
        // Scripts run after the lock is released, so emitting threads are not held while the page
        // evaluates; with no view the batch is dropped.
        batch.swap(self.pending_);
        self.scheduled_ = false;
        view = self.view_;
    }
    if (view) {
        for (const std::string& script : batch)
            webkit_web_view_evaluate_javascript(view, script.c_str(),
                                                static_cast<gssize>(script.size()), nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace tandrel::shell
