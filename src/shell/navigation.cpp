#include "shell/navigation.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "bridge/protocol.hpp"
#include "profiles/path.hpp"

extern char** environ;

namespace tandrel::shell {
namespace {

// The first executable `name` in PATH, skipping relative entries (an empty
// entry would mean the current folder).
std::optional<std::string> find_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view rest = path;
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty() || dir.front() != '/') continue;
        std::string candidate = paths::join(std::string(dir), std::string(name)).string();
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    const Shell& shell = *static_cast<Shell*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Nothing is downloaded: what the view cannot show is dropped.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view target = uri ? uri : "";

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (bridge::is_app_uri(target, shell.options.dev_server) || target == "about:blank" ||
         target == "about:srcdoc")) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    const bool followed_link = webkit_navigation_action_get_navigation_type(action) ==
                                   WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                               (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
                                webkit_navigation_action_is_user_gesture(action));
    if (followed_link && bridge::is_web_url(target)) open_in_system_browser(target);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

void guard_navigation(Shell& shell) {
    g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
}

bool open_in_system_browser(std::string_view url) {
    auto opener = find_on_path("xdg-open");
    if (!opener) return false;
    std::string arg(url);
    char* argv[] = {opener->data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, opener->c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped by the main loop whenever it ends; nobody waits for it.
    g_child_watch_add(
        pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
    return true;
}

}  // namespace tandrel::shell
