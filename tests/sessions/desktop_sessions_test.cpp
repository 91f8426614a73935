/*
 * Tests reading single session record files, the walk that collects them from a store, their
 * newest-first order, and the lookup of the account and organisation that name the signed-in
 * workspace. Parsing keeps a fixed set of typed members; anything unexpected becomes either a
 * default or no session at all. The walk relies on that and drops records that fail to parse. The
 * identity lookup also yields the folder where that workspace's records live.
 */
#include "sessions/desktop_sessions.hpp"

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel::sessions {
namespace {

namespace fs = std::filesystem;
using testing::make_link;
using testing::TempHome;
using testing::write_file;

// Unknown members such as `other` are dropped, an absent optional string such as preview comes out
// as null, and camelCase keys come out in snake_case in a fixed order.
TEST(ParseLocalSession, ReadsTheTypedMembers) {
    TempHome home;
    write_file(home / "full.json", R"({"sessionId": "s1", "createdAt": 100, "lastActivityAt": 250,
        "title": "Fix it", "cwd": "/w/app", "processName": "claude", "model": "claude-x",
        "accountName": "Ann", "emailAddress": "ann@example.com", "other": 1})");
    const auto s = parse_local_session(home / "full.json");
    ASSERT_TRUE(s);
    nlohmann::ordered_json j = *s;
    EXPECT_EQ(j.dump(),
              R"({"session_id":"s1","title":"Fix it","preview":null,"cwd":"/w/app",)"
              R"("process_name":"claude","model":"claude-x","created_at_ms":100,)"
              R"("last_activity_ms":250,"account_name":"Ann","email_address":"ann@example.com"})");
}

// A record needs an object with a string sessionId in valid UTF-8; any other member of the wrong
// type falls back to a default instead of rejecting the record.
TEST(ParseLocalSession, DefaultsAndWhatIsNoSession) {
    TempHome home;
    struct Case {
        const char* text;
        std::optional<std::pair<std::int64_t, std::int64_t>> times;  // created, last activity
    };
    // 1.5 is not an integer, so last activity copies createdAt 7; 18446744073709551615 overflows a
    // signed 64-bit value and reads as 0; -5 is kept; the string "7" counts as absent; title 3
    // leaves the title unset.
    const Case cases[] = {
        {R"({"sessionId": "a", "createdAt": 7, "lastActivityAt": 1.5})", {{7, 7}}},
        {R"({"sessionId": "a", "createdAt": 18446744073709551615})", {{0, 0}}},
        {R"({"sessionId": "a", "lastActivityAt": -5})", {{0, -5}}},
        {R"({"sessionId": "a", "createdAt": "7", "title": 3})", {{0, 0}}},
        {R"({"createdAt": 7})", std::nullopt},
        {R"({"sessionId": 7})", std::nullopt},
        {R"(["sessionId"])", std::nullopt},
        {"not json", std::nullopt},
        {"{\"sessionId\": \"\xff\"}", std::nullopt},
    };
    for (const auto& c : cases) {
        write_file(home / "r.json", c.text);
        const auto s = parse_local_session(home / "r.json");
        ASSERT_EQ(s.has_value(), c.times.has_value()) << c.text;
        if (!s) continue;
        EXPECT_EQ(s->created_at_ms, c.times->first) << c.text;
        EXPECT_EQ(s->last_activity_ms, c.times->second) << c.text;
        EXPECT_FALSE(s->title) << c.text;
    }
    // A file that cannot be read is no session rather than an error.
    EXPECT_FALSE(parse_local_session(home / "missing.json"));
}

// Only lowercase `local_` names with a lowercase `.json` suffix, exactly two folders below the
// root, count. The skills-plugin top folder is skipped, while a linked top folder is followed.
TEST(ScanSessionsUnder, FindsRecordsExactlyTwoFoldersDown) {
    TempHome home;
    const fs::path root = home / "store";
    // A root that does not exist yet gives an empty list.
    EXPECT_TRUE(scan_sessions_under(root).empty());
    const auto record = [](const char* id) {
        return std::string(R"({"sessionId": ")") + id + "\"}";
    };
    write_file(root / "acct/ws/local_1.json", record("found"));
    write_file(root / "acct/ws/local_bad.json", "{");
    write_file(root / "acct/ws/other.json", record("wrong-prefix"));
    write_file(root / "acct/ws/Local_2.json", record("wrong-case"));
    write_file(root / "acct/ws/local_3.JSON", record("wrong-suffix"));
    write_file(root / "acct/local_4.json", record("too-high"));
    write_file(root / "acct/ws/deeper/local_5.json", record("too-deep"));
    write_file(root / "skills-plugin/dev/local_6.json", record("plugin"));
    write_file(home / "elsewhere/ws/local_7.json", record("through-link"));
    make_link((home / "elsewhere").string(), root / "linked");

    std::vector<std::string> ids;
    for (const auto& s : scan_sessions_under(root)) ids.push_back(s.session_id);
    // The walk's order is not checked, so the ids are sorted first.
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"found", "through-link"}));
}

// The sort is stable: b and d at 9, then a and c at 5, keep their listing order, giving bdace.
TEST(SortLocalSessionsNewestFirst, KeepsListingOrderOnEqualTimes) {
    std::vector<LocalSession> list;
    for (auto [id, t] : {std::pair{"a", 5}, {"b", 9}, {"c", 5}, {"d", 9}, {"e", 1}}) {
        LocalSession s;
        s.session_id = id;
        s.last_activity_ms = t;
        list.push_back(s);
    }
    sort_local_sessions_newest_first(list);
    std::string order;
    for (const auto& s : list) order += s.session_id;
    EXPECT_EQ(order, "bdace");
}

// An identity exists only when both files yield an id; the account id is trimmed (' acct-1 '
// becomes 'acct-1').
TEST(ReadWorkspaceIdentity, BothIdsOrNone) {
    TempHome home;
    const fs::path data = home / "Claude";
    const std::string org = "0123abcd-0123-4567-89ab-0123456789ab";
    EXPECT_EQ(read_workspace_identity(data).value(), std::nullopt);
    write_file(data / "cowork-enabled-cli-ops.json", R"({"ownerAccountId": " acct-1 "})");
    EXPECT_EQ(read_workspace_identity(data).value(), std::nullopt);  // no organisation yet
    write_file(data / "extensions-blocklist.json",
               R"([{"url": "https://claude.ai/api/organizations/)" + org + R"(/x"}])");
    EXPECT_EQ(read_workspace_identity(data).value(), (DesktopCodeWorkspaceRef{"acct-1", org}));
    // The workspace folder is the store, then the account, then the organisation, under the data
    // folder.
    EXPECT_EQ(desktop_code_workspace_path(data, {"acct-1", org}),
              data / "claude-code-sessions/acct-1" / org);

    // The account id names a folder: one that would leave the store is no id.
    for (const char* unsafe : {"..", ".", "a/../../x", "a\\b"}) {
        write_file(data / "cowork-enabled-cli-ops.json",
                   nlohmann::json{{"ownerAccountId", unsafe}}.dump());
        EXPECT_EQ(read_workspace_identity(data).value(), std::nullopt) << unsafe;
    }

    fs::remove(data / "cowork-enabled-cli-ops.json");
    // A folder in the file's place is an error, unlike a missing or unusable id, which is just no
    // identity.
    fs::create_directories(data / "cowork-enabled-cli-ops.json");
    EXPECT_EQ(read_workspace_identity(data).error(),
              "Read " + (data / "cowork-enabled-cli-ops.json").string() +
                  ": Is a directory (os error 21)");
}

}  // namespace
}  // namespace tandrel::sessions
