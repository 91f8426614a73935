#include "shell/navigation.hpp"

#include <sys/stat.h>

#include <string>

#include "bridge/protocol.hpp"
#include "platform/opener.hpp"

namespace tandrel::shell {
namespace {

// A "file://" address opened from the page (the profile detail's "Open data
// folder") is shown in the file manager, but only when it names a folder: a
// file could be a script that the desktop's opener would run.
bool open_folder_uri(std::string_view uri) {
    if (!uri.starts_with("file://")) return false;
    gchar* path = g_filename_from_uri(std::string(uri).c_str(), nullptr, nullptr);
    if (!path) return false;
    struct stat st;
    const bool folder = ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    g_free(path);
    return folder && platform::open_with_desktop(std::string(uri)).has_value();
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
    if (followed_link) open_folder_uri(target);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

void guard_navigation(Shell& shell) {
    g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
}

bool open_in_system_browser(std::string_view url) {
    return platform::open_with_desktop(std::string(url)).has_value();
}

}  // namespace tandrel::shell
