#pragma once
// The event channel: emit() from any thread; the main loop delivers each
// event to the page's listeners, in the order emit() was called.

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "app_handle.hpp"

namespace tandrel::shell {

class EventChannel : public std::enable_shared_from_this<EventChannel> {
public:
    // Main thread: events go to `view` from now on (none: they are refused).
    void attach(WebKitWebView* view);
    void detach();

    // Any thread. Fails only when the page is gone; the event is then dropped.
    Status emit(std::string_view event, const nlohmann::json& payload);

private:
    static gboolean deliver(gpointer data);

    std::mutex mutex_;
    std::deque<std::string> pending_;  // scripts, in emit order
    bool scheduled_ = false;
    bool open_ = false;
    WebKitWebView* view_ = nullptr;  // touched on the main thread only
};

// The application handle over the channel; copies share it, so a thread that
// outlives its caller keeps a valid handle.
class ShellAppHandle final : public AppHandle {
public:
    explicit ShellAppHandle(std::shared_ptr<EventChannel> channel) : channel_(std::move(channel)) {}
    Status emit(std::string_view event, const nlohmann::json& payload) override {
        return channel_->emit(event, payload);
    }

private:
    std::shared_ptr<EventChannel> channel_;
};

}  // namespace tandrel::shell
