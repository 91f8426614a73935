/*
 * Reads posted page messages into a PageRequest, writes the one-member replies, and holds the
 * checks on shell operations and document addresses. parse_page_request uses the parser that keeps
 * repeated keys, together with find_last, so when a key repeats, its last value decides.
 */
#include "bridge/protocol.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace tandrel::bridge {
namespace {

// The full list of shell operations the page may call. Membership is an exact, case-sensitive
// match found by linear search.
constexpr std::array<std::string_view, 19> allowed_operations = {
    "app:version",
    "app:name",
    "app:identifier",
    "window:start_dragging",
    "window:minimize",
    "window:maximize",
    "window:toggle_maximize",
    "window:close",
    "window:set_size",
    "window:center",
    "window:set_focus",
    "window:is_maximized",
    "window:is_focused",
    "process:exit",
    "process:restart",
    "updater:check",
    "updater:download",
    "updater:install",
    "updater:download_and_install",
};

std::string dump(const Json& value) {
    // Output is compact (indent -1), and invalid UTF-8 inside a string is replaced instead of
    // making dump throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// `uri` is `origin` itself or a path under it ("/" and beyond).
bool under_origin(std::string_view uri, std::string_view origin) {
    if (!uri.starts_with(origin)) return false;
    std::string_view rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/';
}

}  // namespace

Result<PageRequest> parse_page_request(std::string_view text) {
    auto invalid = [](std::string_view why) {
        return fail(fmt::format("Invalid request: {}", why));
    };
    auto message = parse_request_json(text);
    if (!message) return invalid(message.error());
    if (!message->is_object()) return invalid("not an object");

    PageRequest request;
    const Json* kind = find_last(*message, "kind");
    std::string_view name_key;
    // A kind that is not exactly the string "invoke" or "shell" is refused, including a non-string
    // kind. The kind decides which key carries the name.
    if (kind && *kind == "invoke") {
        request.kind = PageRequest::Kind::invoke;
        name_key = "name";
    } else if (kind && *kind == "shell") {
        request.kind = PageRequest::Kind::shell;
        name_key = "op";
    } else {
        return invalid("unknown kind");
    }
    const Json* name = find_last(*message, name_key);
    if (!name || !name->is_string()) return invalid(fmt::format("`{}` is not a string", name_key));
    request.name = name->get<std::string>();
    // Without an "args" key the member stays a null Json.
    if (const Json* args = find_last(*message, "args")) request.args = *args;
    return request;
}

std::string reply_ok(const Json& value) {
    Json reply = Json::object();
    reply["ok"] = value;
    return dump(reply);
}

std::string reply_err(std::string_view text) {
    Json reply = Json::object();
    reply["err"] = std::string(text);
    return dump(reply);
}

bool shell_operation_allowed(std::string_view op) {
    return std::ranges::find(allowed_operations, op) != allowed_operations.end();
}

bool is_updater_operation(std::string_view op) {
    // Both tests are needed: the prefix picks out the updater family, and the list keeps an
    // unknown "updater:..." name out.
    return op.starts_with("updater:") && shell_operation_allowed(op);
}

std::string not_allowed(std::string_view op) {
    return fmt::format("Not allowed: {}", op);
}

bool is_app_uri(std::string_view uri, bool dev_server) {
    if (under_origin(uri, app_origin)) return true;
    if (!dev_server) return false;
    std::string_view dev = dev_server_url.substr(0, dev_server_url.size() - 1);
    return under_origin(uri, dev) || under_origin(uri, "http://127.0.0.1:1420");
}

bool is_web_url(std::string_view uri) {
    return uri.starts_with("https://") || uri.starts_with("http://");
}

}  // namespace tandrel::bridge
