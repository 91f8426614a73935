/*
 * Tests for the profile statistics collector. They build fake Claude data folders inside a
 * temporary home and check either single `ProfileStats` fields or the whole ordered JSON dump, so
 * both values and key order are covered. The `Desktop` fixture holds the home, a data folder path
 * and an install built over it. Its helpers write sign-in files and session records, and `stats()`
 * runs `collect_profile_stats` at the fixed clock `now`. The `get_profile_stats` and
 * `dir_disk_bytes` tests swap `ps`, `lsof` and `du` for fake tools through `ScopedSystemTools`, so
 * results do not depend on what runs on the machine.
 */
#include "profiles/profile_stats.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/fake_tool.hpp"
#include "platform/system_tools.hpp"
#include "profiles/links.hpp"
#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::make_link;
using testing::TempHome;
using testing::write_file;

// Times are in milliseconds. `now` is a whole number of days plus 12 hours, so the day start the
// collector derives (`now / day * day`) falls exactly 12 hours before `now`.
constexpr std::int64_t hour = 3'600'000;
constexpr std::int64_t day = 86'400'000;
constexpr std::int64_t now = 20'000 * day + 12 * hour;  // noon UTC
// A fixed org id. It goes into the blocklist URL and into workspace paths, so the expected
// `org_id` and the linked-folder paths can be built from it.
const std::string org = "0123abcd-0123-4567-89ab-0123456789ab";

// Only id, name, kind and data folder are set; every other install field keeps its default.
DesktopInstall install_of(std::string id, std::string name, std::string kind,
                          const fs::path& data) {
    DesktopInstall i;
    i.id = std::move(id);
    i.name = std::move(name);
    i.kind = std::move(kind);
    i.data_dir = data.string();
    return i;
}

// Writes the account file unpadded and with no blocklist. Enough to give `account_id` "acct" in
// the lookup test, while the org id stays unknown.
void sign_in_for_test(const fs::path& data) {
    write_file(data / "cowork-enabled-cli-ops.json", R"({"ownerAccountId": "acct"})");
}

// Members are initialised in declaration order: `home` first, then `data` under it, then `install`
// over `data`. Reordering them would read an unbuilt member.
struct Desktop {
    TempHome home;
    fs::path data = home / "Library/Application Support/Claude-Work";
    DesktopInstall install = install_of("profile:work", "work", "profile", data);

    void sign_in(const std::string& account) const { sign_in(data, account); }
    // Static so the link-group test can sign in installs that have no `Desktop`. The account id is
    // padded with spaces and the full-profile test expects it bare, so the collector trims it. The
    // org id is expected to come from the `organizations/<id>/` part of the blocklist URL.
    static void sign_in(const fs::path& data, const std::string& account) {
        write_file(data / "cowork-enabled-cli-ops.json",
                   json{{"ownerAccountId", " " + account + " "}}.dump());
        write_file(
            data / "extensions-blocklist.json",
            json::array({{{"url", "https://claude.ai/api/organizations/" + org + "/b"}}}).dump());
    }
    // Records go under account "dev" and workspace "ws", not the signed-in ones. The time-window
    // tests sign in no one and still see them counted.
    void code_session(const std::string& name, const json& record) const {
        write_file(data / "claude-code-sessions/dev/ws" / ("local_" + name + ".json"),
                   record.dump());
    }
    // The install list is a one-element span holding the install itself, so no other install can
    // share its workspace and `link_group` stays null.
    ProfileStats stats() const { return collect_profile_stats(install, {&install, 1}, now); }
};

TEST(ProfileStats, EveryFieldOfAFullProfileInOrder) {
    Desktop d;
    d.sign_in("acct-owner");
    // The code workspace is `<account>/<org>`, matching the sign-in written just above.
    const fs::path ws = d.data / "claude-code-sessions/acct-owner" / org;
    write_file(ws / "local_1.json", json{{"sessionId", "c1"},
                                         {"lastActivityAt", now - hour},
                                         {"cwd", "/w/app"},
                                         {"model", "claude-sonnet-4 [1m]"}}
                                        .dump());
    write_file(ws / "local_2.json", json{{"sessionId", "c2"},
                                         {"lastActivityAt", now - 2 * day},
                                         {"cwd", "/w/lib"},
                                         {"model", "sonnet-4"}}
                                        .dump());
    // This record has only `createdAt`. It still counts in the 30-day window, so `createdAt`
    // serves as the time when `lastActivityAt` is absent. It has no cwd, so it adds nothing to
    // `code_recent_cwds`.
    write_file(ws / "local_3.json",
               json{{"sessionId", "c3"}, {"createdAt", now - 10 * day}, {"model", "opus"}}.dump());
    const fs::path agents = d.data / "local-agent-mode-sessions";
    write_file(agents / "acct-other/p/local_a.json", json{{"sessionId", "a"},
                                                          {"lastActivityAt", now - 3 * hour},
                                                          {"accountName", "Bo"},
                                                          {"emailAddress", "bo@example.com"}}
                                                         .dump());
    // The owner has two agent records. The identity takes name and email from the newest one (Ann,
    // half an hour ago), not from this older "Old".
    write_file(
        agents / "acct-owner/p/local_b.json",
        json{{"sessionId", "b"}, {"lastActivityAt", now - 5 * day}, {"accountName", "Old"}}.dump());
    write_file(agents / "acct-owner/q/local_c.json", json{{"sessionId", "c"},
                                                          {"lastActivityAt", now - hour / 2},
                                                          {"accountName", "Ann"},
                                                          {"emailAddress", "ann@example.com"}}
                                                         .dump());
    // The `skills-plugin` folder is not an account. Its manifest counts all three entries of
    // `skills`, including the bare number 3.
    write_file(agents / "skills-plugin/dev/acct/manifest.json",
               R"({"skills": [{"skillId": "a"}, {"skillId": "b"}, 3]})");
    write_file(d.data / "claude_desktop_config.json", R"({"mcpServers": {"fs": {}, "git": {}}})");
    fs::create_directories(d.data / "Claude Extensions/ext-a");
    fs::create_directories(d.data / "Claude Extensions/ext-b");
    write_file(d.data / "buddy-tokens.json",
               R"({"tokens-today": {"tokens": 12345, "date": "2024-09-04"}})");
    write_file(d.data / "ant-did", "IGRldi0xMjMgCg==\n");  // " dev-123 \n"
    write_file(d.data / "ssh_configs.json", R"({"configs": [{}, {}, {}]})");

    // Expected figures, traced from the records: 1 session in 5h and in 24h, 2 in 7d, 3 in 30d.
    // The baseline is 1/7 because only the two-day-old session falls in the seven whole days
    // before today. The two sonnet spellings share one model key. `last_activity_ms` is the newest
    // code session (now - hour), even though a cowork record is newer.
    nlohmann::ordered_json j = d.stats();
    // Disk figures come from du and the file system; they are checked apart.
    for (const char* key :
         {"disk_bytes", "code_panel_bytes", "cowork_agent_bytes", "created_at_ms"}) {
        // Disk sizes come from `du` and the creation time from the file system, so only their type
        // is checked before they are masked.
        EXPECT_TRUE(j[key].is_number_unsigned() || j[key].is_number_integer()) << key << j[key];
        j[key] = "…";
    }
    // `code_total_bytes` is the sum of the three record files' sizes.
    const auto bytes = fs::file_size(ws / "local_1.json") + fs::file_size(ws / "local_2.json") +
                       fs::file_size(ws / "local_3.json");
    const std::string want =
        R"({"install_id":"profile:work","install_name":"work","kind":"profile",)"
        R"("data_dir":")" +
        d.data.string() + R"(","account_id":"acct-owner","org_id":")" + org +
        R"(",)"
        R"("identities":[)"
        R"({"account_id":"acct-owner","is_owner":true,"account_name":"Ann","email_address":"ann@example.com",)"
        R"("agent_session_count":2,"last_activity_ms":)" +
        std::to_string(now - hour / 2) +
        "},"
        R"({"account_id":"acct-other","is_owner":false,"account_name":"Bo","email_address":"bo@example.com",)"
        R"("agent_session_count":1,"last_activity_ms":)" +
        std::to_string(now - 3 * hour) +
        "}],"
        R"("tokens_today":12345,"tokens_today_date":"2024-09-04",)"
        R"("code_sessions_last_5h":1,"code_sessions_last_24h":1,"code_sessions_last_7d":2,)"
        R"("code_sessions_last_30d":3,"code_sessions_per_day_baseline":0.14285715,)"
        R"("code_sessions_today":1,"top_model_last_7d":"sonnet-4","device_id":"dev-123",)"
        R"("ssh_remote_count":3,"disk_bytes":"…","code_panel_bytes":"…","cowork_agent_bytes":"…",)"
        R"("created_at_ms":"…","last_activity_ms":)" +
        std::to_string(now - hour) +
        ","
        R"("code_session_count":3,"code_total_bytes":)" +
        std::to_string(bytes) +
        ","
        R"("code_recent_cwds":["/w/app","/w/lib"],"cowork_session_count":3,"extension_count":2,)"
        R"("mcp_server_count":2,"cowork_skill_count":3,"link_group":null,"shared_with":[]})";
    // Comparing dumps of `ordered_json` also checks the order in which the serializer emits keys.
    EXPECT_EQ(j.dump(), want);
}

// With no data folder, counts are zero and optional fields are null. The float baseline dumps as
// `0.0`, not as an integer.
TEST(ProfileStats, AMissingDataFolderGivesZerosAndNulls) {
    Desktop d;
    nlohmann::ordered_json j = d.stats();
    EXPECT_EQ(
        j.dump(),
        R"({"install_id":"profile:work","install_name":"work","kind":"profile",)"
        R"("data_dir":")" +
            d.data.string() +
            R"(","account_id":null,"org_id":null,)"
            R"("identities":[],"tokens_today":0,"tokens_today_date":null,)"
            R"("code_sessions_last_5h":0,"code_sessions_last_24h":0,"code_sessions_last_7d":0,)"
            R"("code_sessions_last_30d":0,"code_sessions_per_day_baseline":0.0,)"
            R"("code_sessions_today":0,"top_model_last_7d":null,"device_id":null,)"
            R"("ssh_remote_count":0,"disk_bytes":null,"code_panel_bytes":null,)"
            R"("cowork_agent_bytes":null,"created_at_ms":null,"last_activity_ms":null,)"
            R"("code_session_count":0,"code_total_bytes":0,"code_recent_cwds":[],)"
            R"("cowork_session_count":0,"extension_count":0,"mcp_server_count":0,)"
            R"("cowork_skill_count":0,"link_group":null,"shared_with":[]})");
}

// Window lengths are 18,000,000 (5h), 86,400,000 (24h), 604,800,000 (7d) and 2,592,000,000 (30d).
// Each bound is exclusive: a record exactly that old is out, one a millisecond younger is in. The
// record 5 s in the future counts in every window, and the untimed one in none.
TEST(ProfileStats, TimeWindowEdges) {
    Desktop d;
    int n = 0;
    for (std::int64_t ago : {17'999'999LL, 18'000'000LL, 86'399'999LL, 86'400'000LL, 604'799'999LL,
                             604'800'000LL, 2'591'999'999LL, 2'592'000'000LL, -5'000LL})
        d.code_session(std::to_string(n++), {{"sessionId", "s"}, {"lastActivityAt", now - ago}});
    d.code_session("untimed", {{"sessionId", "s"}});
    const auto s = d.stats();
    EXPECT_EQ(s.code_sessions_last_5h, 2u);  // 17999999 ago and the future one
    EXPECT_EQ(s.code_sessions_last_24h, 4u);
    EXPECT_EQ(s.code_sessions_last_7d, 6u);  // 604799999 ago in, 604800000 out
    EXPECT_EQ(s.code_sessions_last_30d, 8u);
}

// `today_start` is midnight UTC, 12 hours before `now`. The seven sessions from exactly a day ago
// fall yesterday, so the baseline is 7/7 = 1. t1, at exactly `today_start`, already counts as
// today.
TEST(ProfileStats, DayBucketsAndBaselineLeaveTodayOut) {
    Desktop d;
    const std::int64_t today_start = now / day * day;
    for (int i = 0; i < 7; ++i)
        d.code_session("y" + std::to_string(i),
                       {{"sessionId", "s"}, {"lastActivityAt", now - day}});
    d.code_session("t1", {{"sessionId", "s"}, {"lastActivityAt", today_start}});
    d.code_session("t2", {{"sessionId", "s"}, {"lastActivityAt", now - hour}});
    auto s = d.stats();
    EXPECT_EQ(s.code_sessions_today, 2u);
    EXPECT_FLOAT_EQ(s.code_sessions_per_day_baseline, 1.0f);

    // The baseline window starts at `today_start - 7 * day` inclusive: k7 enters, making 8/7, and
    // k8, one millisecond earlier, stays out.
    d.code_session("k7", {{"sessionId", "s"}, {"lastActivityAt", today_start - 7 * day}});
    d.code_session("k8", {{"sessionId", "s"}, {"lastActivityAt", today_start - 7 * day - 1}});
    s = d.stats();
    EXPECT_EQ(s.code_sessions_per_day_baseline, 8.0f / 7.0f);
    // The float 8/7 dumps as its shortest float form, with fewer digits than a double.
    EXPECT_EQ(nlohmann::ordered_json(s)["code_sessions_per_day_baseline"].dump(), "1.1428572");
}

TEST(ProfileStats, TopModelByKey) {
    Desktop d;
    // A session eight days old is outside the 7-day window, so with nothing else there is no top
    // model.
    d.code_session("old",
                   {{"sessionId", "s"}, {"lastActivityAt", now - 8 * day}, {"model", "opus"}});
    EXPECT_EQ(d.stats().top_model_last_7d, std::nullopt);

    int n = 0;
    // These five spellings differ only in case, outer spaces, a `claude-` prefix or a bracketed
    // suffix, and they count as one model. With 5 against 1 for opus, the result is that shared
    // key.
    for (const char* model :
         {"claude-Foo-2 [beta]", "foo-2", " claude-foo-2 ", "Claude-Foo-2", "Claude-Foo-2", "opus"})
        d.code_session(std::to_string(n++),
                       {{"sessionId", "s"}, {"lastActivityAt", now - hour}, {"model", model}});
    EXPECT_EQ(d.stats().top_model_last_7d, "foo-2");
}

TEST(ProfileStats, CoworkIdentities) {
    Desktop d;
    // The owner gets an identity even with no agent records; its name, email and activity are null
    // and its count is zero.
    d.sign_in("owner");
    auto s = d.stats();
    ASSERT_EQ(s.identities.size(), 1u);
    EXPECT_EQ(nlohmann::ordered_json(s.identities[0]).dump(),
              R"({"account_id":"owner","is_owner":true,"account_name":null,"email_address":null,)"
              R"("agent_session_count":0,"last_activity_ms":null})");

    const fs::path agents = d.data / "local-agent-mode-sessions";
    // Neither the `skills-plugin` record nor the top-level `loose.json` adds an identity or a
    // cowork session, which is why the count is 3.
    write_file(agents / "skills-plugin/dev/acct/local_x.json", R"({"sessionId": "x"})");
    fs::create_directories(agents / "b-empty");
    write_file(agents / "a-zero/p/local_1.json", R"({"sessionId": "1"})");  // activity 0
    write_file(agents / "c-new/p/local_1.json", R"({"sessionId": "1", "lastActivityAt": 50})");
    write_file(agents / "d-old/p/local_1.json", R"({"sessionId": "1", "lastActivityAt": 10})");
    write_file(agents / "loose.json", "{}");
    s = d.stats();
    std::vector<std::string> order;
    for (const auto& i : s.identities) order.push_back(i.account_id);
    // The owner comes first. The others sort by last activity, newest first: 50, 10, then a-zero's
    // 0 from its timeless record. b-empty has no records and comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"owner", "c-new", "d-old", "a-zero", "b-empty"}));
    EXPECT_EQ(s.identities[3].last_activity_ms, 0);
    EXPECT_EQ(s.identities[4].agent_session_count, 0u);
    EXPECT_EQ(s.cowork_session_count, 3u);
}

// Each malformed small file spoils only its own figure; the loops rewrite one file at a time and
// read the matching field.
TEST(ProfileStats, SmallFilesFeedOnlyTheirFigure) {
    Desktop d;
    struct Case {
        const char* tokens;
        std::uint64_t count;
        std::optional<std::string> date;
    };
    // The count must be a non-negative integer that fits 64 bits, else 0. The date is kept only
    // when it is a string, even if the count is rejected. A missing key or broken JSON gives 0 and
    // no date.
    const Case token_cases[] = {
        {R"({"tokens-today": {"tokens": 12.5, "date": "d"}})", 0, "d"},
        {R"({"tokens-today": {"tokens": -3, "date": 7}})", 0, std::nullopt},
        {R"({"tokens-today": {"tokens": 18446744073709551615, "date": 7}})", 18446744073709551615u,
         std::nullopt},
        {R"({"other": 1})", 0, std::nullopt},
        {"not json", 0, std::nullopt},
    };
    for (const auto& c : token_cases) {
        write_file(d.data / "buddy-tokens.json", c.tokens);
        const auto s = d.stats();
        EXPECT_EQ(s.tokens_today, c.count) << c.tokens;
        EXPECT_EQ(s.tokens_today_date, c.date) << c.tokens;
    }

    // The device file is base64. Surrounding white space is ignored, padding is required, and
    // spare bits must be zero. The decoded text must be UTF-8 and non-empty after trimming; any
    // failure gives no device id.
    const std::pair<const char*, std::optional<std::string>> device_cases[] = {
        {"  IGFiYyAK  ", "abc"},                                // " abc \n"
        {"IGFiYyAK\n", "abc"},      {"IGFiYyA", std::nullopt},  // pad characters missing
        {"IGFiYyA=", "abc"},                                    // " abc "
        {"IGFiYyB=", std::nullopt},                             // spare bits set
        {"ICAK", std::nullopt},                                 // white space only
        {"/w==", std::nullopt},                                 // not UTF-8
        {"", std::nullopt},
    };
    for (const auto& [text, want] : device_cases) {
        write_file(d.data / "ant-did", text);
        EXPECT_EQ(d.stats().device_id, want) << text;
    }

    // Only an array under `configs` is counted. An object or unreadable JSON gives 0.
    const std::pair<const char*, std::uint32_t> ssh_cases[] = {
        {R"({"configs": [1, 2]})", 2}, {R"({"configs": {}})", 0}, {"[", 0}};
    for (const auto& [text, want] : ssh_cases) {
        write_file(d.data / "ssh_configs.json", text);
        EXPECT_EQ(d.stats().ssh_remote_count, want) << text;
    }

    // Only the keys of an object under `mcpServers` are counted. An array, broken JSON or an empty
    // file gives 0.
    const std::pair<const char*, std::uint32_t> mcp_cases[] = {
        {R"({"mcpServers": {"a": {}}})", 1}, {R"({"mcpServers": [1]})", 0}, {"{", 0}, {"", 0}};
    for (const auto& [text, want] : mcp_cases) {
        write_file(d.data / "claude_desktop_config.json", text);
        EXPECT_EQ(d.stats().mcp_server_count, want) << text;
    }

    const fs::path combo = d.data / "local-agent-mode-sessions/skills-plugin/dev/acct";
    // Every element of a `skills` array counts, null and empty objects included. Any other shape
    // gives 0.
    const std::pair<const char*, std::uint32_t> skill_cases[] = {
        {R"({"skills": [{}, null]})", 2}, {R"({"skills": {}})", 0}, {"[1]", 0}, {"{", 0}};
    for (const auto& [text, want] : skill_cases) {
        write_file(combo / "manifest.json", text);
        EXPECT_EQ(d.stats().cowork_skill_count, want) << text;
    }
}

// A and C reach the default's workspace through symlinks. B has a real empty folder, and the
// default owns the real folder itself.
TEST(ProfileStats, WorkspaceLinkGroupsInstallsThatShareOneFolder) {
    TempHome home;
    const fs::path base = home / "Library/Application Support";
    const std::vector<DesktopInstall> installs = {
        install_of("default", "default", "default", base / "Claude"),
        install_of("profile:a", "a", "profile", base / "Claude-A"),
        install_of("profile:b", "b", "profile", base / "Claude-B"),
        install_of("profile:c", "c", "profile", base / "Claude-C"),
    };
    // The default install owns the real workspace; A and C link to it; B is on its own.
    for (const auto& i : installs) Desktop::sign_in(i.data_dir, "acct");
    const fs::path real = base / "Claude/claude-code-sessions/acct" / org;
    write_file(real / "local_1.json", R"({"sessionId": "1"})");
    for (const char* linked : {"Claude-A", "Claude-C"}) {
        fs::create_directories(base / linked / "claude-code-sessions/acct");
        make_link(real.string(), base / linked / "claude-code-sessions/acct" / org);
    }
    fs::create_directories(base / "Claude-B/claude-code-sessions/acct" / org);

    std::vector<ProfileStats> stats;
    for (const auto& i : installs) stats.push_back(collect_profile_stats(i, installs, now));
    // The group label is the first 8 characters of the digest of A's link target. A and C get the
    // same label because their links point at the same folder.
    const auto group =
        symlink_target_digest(base / "Claude-A/claude-code-sessions/acct" / org)->substr(0, 8);
    EXPECT_EQ(stats[1].link_group, group);
    EXPECT_EQ(stats[1].shared_with, (std::vector<std::string>{"profile:c"}));
    EXPECT_EQ(stats[3].link_group, group);
    EXPECT_EQ(stats[3].shared_with, (std::vector<std::string>{"profile:a"}));
    // The default's folder is not a link, and B's points nowhere shared, so neither gets a group.
    // Each linked install lists only the other linked one, not the default.
    for (std::size_t owner_or_alone : {0u, 2u}) {
        EXPECT_EQ(stats[owner_or_alone].link_group, std::nullopt);
        EXPECT_TRUE(stats[owner_or_alone].shared_with.empty());
    }
    EXPECT_EQ(stats[1].code_session_count, 1u);  // the linked workspace's records count
}

TEST(GetProfileStats, FindsTheInstallByIdInTheInstallList) {
    TempHome home;
    // The fake `ps` prints nothing, so no install looks running. `lsof` points at a path with no
    // tool.
    testing::FakeTool ps(home / "tools", "ps");  // nothing runs
    auto tools = platform::default_system_tools();
    tools.ps = ps.path();
    tools.lsof = home / "tools/no-lsof";
    platform::ScopedSystemTools scoped(tools);
    home.set_env("TANDREL_APPS_ROOT", (home / "System Apps").string());
    const fs::path data = home / "Library/Application Support/Claude-WORK";
    // The registry is written by hand, with no data folder made for the profile.
    write_file(home / ".config/orvane/profiles.json",
               json{{"version", 1},
                    {"profiles",
                     {{{"name", "work"},
                       {"type", "desktop"},
                       {"createdAt", "2024-05-01T12:00:00.000Z"},
                       {"desktop",
                        {{"dataDir", data.string()},
                         {"appPath", (home / "Applications/Claude WORK.app").string()},
                         {"claudeAppPath", (home / "System Apps/Claude.app").string()}}}}}}}
                   .dump());

    // Its data folder does not exist yet: the figures are empty, not an error.
    auto stats = get_profile_stats("profile:work");
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->install_name, "work");
    EXPECT_EQ(stats->data_dir, data.string());
    // With the data folder still missing, lookup succeeds and `disk_bytes` is null.
    EXPECT_EQ(stats->disk_bytes, std::nullopt);

    sign_in_for_test(data);
    EXPECT_EQ(get_profile_stats("profile:work")->account_id, "acct");
    // Ids must match exactly: a different case, a missing `profile:` prefix, another prefix,
    // "default" and the empty string all fail with the same text.
    for (const char* other : {"default", "profile:WORK", "disk:work", "work", ""})
        EXPECT_EQ(get_profile_stats(other).error(), fmt::format("Profile {} not found", other));

    write_file(home / ".config/orvane/profiles.json", "{");
    // A broken registry fails the lookup with the same error `list_desktop_installs` gives.
    EXPECT_EQ(get_profile_stats("profile:work").error(), list_desktop_installs().error());
    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(get_profile_stats("profile:work").error(), "HOME is not set");
}

// Runs the real `du`. Kibibytes are turned into bytes, so the size is a multiple of 1024 and at
// least the 40,000 bytes written.
TEST(DirDiskBytes, KibibytesOfDuOrNone) {
    TempHome home;
    EXPECT_EQ(dir_disk_bytes(home / "missing"), std::nullopt);
    write_file(home / "dir/blob", std::string(40'000, 'x'));
    const auto bytes = dir_disk_bytes(home / "dir");
    ASSERT_TRUE(bytes);
    EXPECT_GE(*bytes, 40'000u);
    EXPECT_EQ(*bytes % 1024, 0u);
}

TEST(DirDiskBytes, ReadsTheFirstTokenOfDu) {
    TempHome home;
    testing::FakeTool du(home / "tools", "du");
    auto tools = platform::default_system_tools();
    tools.du = du.path();
    platform::ScopedSystemTools scoped(tools);
    // The first token is read as a non-negative kibibyte count and multiplied by 1024. Leading
    // spaces and a plus sign are accepted. A unit suffix, a minus sign or empty output gives
    // nothing.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"12\t/some/folder\n", 12 * 1024},
        {"  +3 x", 3 * 1024},
        {"", std::nullopt},
        {"12k\t/f", std::nullopt},
        {"-1\t/f", std::nullopt}};
    for (const auto& [out, want] : cases) {
        du.prints(out);
        EXPECT_EQ(dir_disk_bytes("/some/folder"), want) << out;
    }
    // A non-zero exit gives nothing even when the output would parse.
    du.prints("12\t/f");
    du.exits(1);
    EXPECT_EQ(dir_disk_bytes("/some/folder"), std::nullopt);
    // `du` is called as `-sk -x <folder>`: one summary in kibibytes, staying on one file system.
    EXPECT_EQ(du.calls().back(), (std::vector<std::string>{"-sk", "-x", "/some/folder"}));
}

}  // namespace
}  // namespace tandrel::profiles
