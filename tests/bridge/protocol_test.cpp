/*
 * Checks the page bridge protocol: reading page requests into invoke or shell PageRequests, the
 * JSON text of ok and err replies, the fixed list of allowed shell operations, and which page URIs
 * count as the application's own in release and development modes.
 */
#include "bridge/protocol.hpp"

#include <gtest/gtest.h>

namespace tandrel::bridge {
namespace {

TEST(PageProtocol, ReadsInvokeAndShellRequests) {
    auto invoke = parse_page_request(R"({"kind":"invoke","name":"list_backups","args":{"a":1}})");
    ASSERT_TRUE(invoke.has_value()) << invoke.error();
    EXPECT_EQ(invoke->kind, PageRequest::Kind::invoke);
    EXPECT_EQ(invoke->name, "list_backups");
    EXPECT_EQ(invoke->args.dump(), R"({"a":1})");

    // A shell request's op lands in the name field and its args stay null.
    auto shell = parse_page_request(R"({"kind":"shell","op":"window:minimize"})");
    ASSERT_TRUE(shell.has_value()) << shell.error();
    EXPECT_EQ(shell->kind, PageRequest::Kind::shell);
    EXPECT_EQ(shell->name, "window:minimize");
    EXPECT_TRUE(shell->args.is_null());
}

// A missing kind is reported as an unknown one, and a shell request must give its operation in op,
// so name alone is refused.
TEST(PageProtocol, RefusesMalformedRequests) {
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "Invalid request: not an object"},
        {R"({"kind":"other","name":"x"})", "Invalid request: unknown kind"},
        {R"({"name":"x"})", "Invalid request: unknown kind"},
        {R"({"kind":"invoke","name":5})", "Invalid request: `name` is not a string"},
        {R"({"kind":"shell","name":"app:version"})", "Invalid request: `op` is not a string"},
    };
    for (const auto& [text, want] : cases) {
        auto r = parse_page_request(text);
        ASSERT_FALSE(r.has_value()) << text;
        EXPECT_EQ(r.error(), want);
    }
    // Text that is not JSON at all gets the JSON library's own parse_error text after the same
    // prefix.
    auto broken = parse_page_request("{");
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().starts_with("Invalid request: [json.exception.parse_error"));
}

TEST(PageProtocol, RepliesAreJsonText) {
    // The ok payload keeps its keys in the order given, b before a, rather than sorted.
    EXPECT_EQ(reply_ok(Json::parse(R"({"b":1,"a":[null]})")), R"({"ok":{"b":1,"a":[null]}})");
    EXPECT_EQ(reply_ok(nullptr), R"({"ok":null})");
    EXPECT_EQ(reply_err("Read /h/x: No such \"file\""), R"({"err":"Read /h/x: No such \"file\""})");
    // Invalid UTF-8 in a text never makes the reply fail.
    EXPECT_EQ(reply_err("bad \xFF byte"), "{\"err\":\"bad \xEF\xBF\xBD byte\"}");
}

TEST(PageProtocol, CapabilityList) {
    // Matching is exact: a capital letter, a trailing space, the bare updater: prefix and the
    // empty string are all refused below.
    for (const char* op :
         {"app:version", "app:name", "app:identifier", "window:start_dragging", "window:minimize",
          "window:maximize", "window:toggle_maximize", "window:close", "window:set_size",
          "window:center", "window:set_focus", "window:is_maximized", "window:is_focused",
          "process:exit", "process:restart", "updater:check", "updater:download", "updater:install",
          "updater:download_and_install"})
        EXPECT_TRUE(shell_operation_allowed(op)) << op;
    for (const char* op : {"window:hide", "window:show", "window:set_title", "window:Minimize",
                           "window:minimize ", "updater:", "updater:uninstall", "fs:read", ""})
        EXPECT_FALSE(shell_operation_allowed(op)) << op;
    // An updater: name that is not on the list, such as uninstall, is not an updater operation.
    EXPECT_TRUE(is_updater_operation("updater:check"));
    EXPECT_FALSE(is_updater_operation("updater:uninstall"));
    EXPECT_FALSE(is_updater_operation("window:close"));
    EXPECT_EQ(not_allowed("window:hide"), "Not allowed: window:hide");
}

TEST(PageProtocol, OnlyTheApplicationsOwnPageIsTrusted) {
    struct Case {
        const char* uri;
        bool release;
        bool development;
    };
    const Case cases[] = {
        {"tandrel://app/index.html", true, true},
        {"tandrel://app/", true, true},
        {"tandrel://app", true, true},
        {"tandrel://app/assets/x.js?v=1#top", true, true},
        {"tandrel://app.evil/index.html", false, false},
        {"tandrel://apps/index.html", false, false},
        {"tandrel://app@evil/index.html", false, false},
        {"tandrel://other/index.html", false, false},
        {"TANDREL://app/index.html", false, false},
        {"http://localhost:1420/", false, true},
        {"http://localhost:1420/src/main.tsx", false, true},
        {"http://127.0.0.1:1420/", false, true},
        {"http://localhost:14200/", false, false},
        {"http://localhost:1420.evil.com/", false, false},
        {"https://localhost:1420/", false, false},
        {"about:blank", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_app_uri(c.uri, false), c.release) << c.uri;
        EXPECT_EQ(is_app_uri(c.uri, true), c.development) << c.uri;
    }
    EXPECT_TRUE(is_web_url("https://example.com/x"));
    EXPECT_TRUE(is_web_url("http://example.com"));
    // is_web_url needs a lowercase http or https scheme at the very first character.
    for (const char* u : {"HTTPS://example.com", " https://x", "file:///etc/passwd", "mailto:a@b",
                          "javascript:alert(1)", "tandrel://app/"})
        EXPECT_FALSE(is_web_url(u)) << u;
}

}  // namespace
}  // namespace tandrel::bridge
