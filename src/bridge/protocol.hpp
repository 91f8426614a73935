#pragma once
// The page <-> native protocol. The page posts the JSON text
//   {"kind":"invoke","name":N,"args":{...}}  a command of the table, or
//   {"kind":"shell","op":OP,"args":{...}}    a shell operation,
// and each post is answered by the JSON text {"ok":VALUE} or {"err":"TEXT"}.
// Events reach the page as window.__TANDREL__.__emit(name, payload).

#include <string>
#include <string_view>

#include "bridge/request_json.hpp"
#include "profiles/result.hpp"

namespace tandrel::bridge {

// Where the embedded front end is served, and the development server.
inline constexpr std::string_view app_scheme = "tandrel";
inline constexpr std::string_view app_origin = "tandrel://app";
inline constexpr std::string_view app_start_url = "tandrel://app/index.html";
inline constexpr std::string_view dev_server_url = "http://localhost:1420/";

struct PageRequest {
    enum class Kind { invoke, shell };
    Kind kind = Kind::invoke;
    std::string name;  // the command's name or the shell operation
    Json args;         // as sent; null when the page sent none
};

// Reads one posted message; fails with "Invalid request: {}".
Result<PageRequest> parse_page_request(std::string_view text);

std::string reply_ok(const Json& value);
std::string reply_err(std::string_view text);

// The shell operations the page may call; any other is refused with
// not_allowed().
bool shell_operation_allowed(std::string_view op);
bool is_updater_operation(std::string_view op);
std::string not_allowed(std::string_view op);  // "Not allowed: {op}"

// Whether a document at `uri` is the application's own page (served under
// app_origin, or by the development server in a development build): only it
// may call commands, and the window never navigates anywhere else.
bool is_app_uri(std::string_view uri, bool dev_server);

// Whether `uri` is a web address that the system browser should open.
bool is_web_url(std::string_view uri);

}  // namespace tandrel::bridge
