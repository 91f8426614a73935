/*
 * Tests the scan of a desktop data folder that sums up its per-workspace session store: record
 * count, byte total, newest activity time, recent working folders and a primary workspace. Each
 * test builds a throwaway home, writes record and identity files with the helpers below, then
 * calls the scan through `scan`. That wrapper passes the store folder explicitly, and on a failed
 * result it reports the error and returns empty figures. An identity written by `sign_in` outranks
 * the activity-based choice, so tests of the fallback must check it before signing in.
 */
#include "sessions/desktop_code_history.hpp"

#include <sys/time.h>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel::sessions {
namespace {

namespace fs = std::filesystem;
using testing::make_link;
using testing::TempHome;
using testing::write_file;

// Organisation id that sign_in embeds in the blocklist url; once signed in, the scan reports it
// back as the primary workspace id.
const std::string org = "0123abcd-0123-4567-89ab-0123456789ab";

// Writes both identity files the scan reads: the owner account id, and a one-entry list whose url
// carries the organisation id after the organizations segment. Together they name the primary
// workspace (account, org) even when no records exist.
void sign_in(const fs::path& data, const std::string& account) {
    write_file(data / "cowork-enabled-cli-ops.json",
               nlohmann::json{{"ownerAccountId", account}}.dump());
    write_file(
        data / "extensions-blocklist.json",
        nlohmann::json::array({{{"url", "https://claude.ai/api/organizations/" + org + "/b"}}})
            .dump());
}

// Sets access and modification time to `ms` milliseconds since the epoch; the remainder becomes
// microseconds, e.g. 7'000'123 gives 7000 s and 123000 us, so the scan reads back the exact
// milliseconds.
void set_mtime_ms(const fs::path& p, std::int64_t ms) {
    const timeval t{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    const timeval times[2] = {t, t};
    ASSERT_EQ(::utimes(p.c_str(), times), 0);
}

// Keeps the calling test running after a failed scan by returning default figures instead of
// stopping.
DesktopCodeHistoryStat scan(const fs::path& data) {
    auto r = scan_desktop_code_history_with_data_dir(data, data / "claude-code-sessions");
    EXPECT_TRUE(r) << r.error();
    return r.value_or(DesktopCodeHistoryStat{});
}

// A missing store, a dangling link in its place and a plain file in its place all count as absent,
// not as errors.
TEST(ScanDesktopCodeHistory, NoStoreGivesTheEmptyFigures) {
    TempHome home;
    const fs::path data = home / "Claude";
    fs::create_directories(data);
    const auto none = scan(data);
    EXPECT_FALSE(none.present);
    // ordered_json keeps the conversion's key order, so this dump checks names, order and that no
    // workspace is written as null.
    EXPECT_EQ(nlohmann::ordered_json(none).dump(),
              R"({"present":false,"session_count":0,"total_bytes":0,"last_activity_ms":0,)"
              R"("recent_cwds":[],"primary_workspace":null})");

    sign_in(data, "acct");
    // The relative target does not exist, so the store path dangles; the identity is still read
    // and named.
    make_link("nowhere", data / "claude-code-sessions");
    const auto dangling = scan(data);
    EXPECT_FALSE(dangling.present);
    EXPECT_EQ(dangling.primary_workspace, (DesktopCodeWorkspaceRef{"acct", org}));

    fs::remove(data / "claude-code-sessions");
    write_file(data / "claude-code-sessions", "a file");
    EXPECT_FALSE(scan(data).present);
}

// Only files directly inside a device/workspace folder, named with lowercase `local_` and ending
// in `.json` of either case, count here: local_a and local_b.JSON. The capitalised, unprefixed,
// too deep and too high files are skipped, and so is the link.
TEST(ScanDesktopCodeHistory, CountsRecordFilesOfEveryWorkspace) {
    TempHome home;
    const fs::path data = home / "Claude";
    const fs::path ws = data / "claude-code-sessions/dev/ws";
    write_file(ws / "local_a.json", R"({"lastActivityAt": 5000, "cwd": " /w/a "})");
    write_file(ws / "local_b.JSON", R"({"createdAt": 4000, "lastActivityAt": 1.5, "cwd": "/w/b"})");
    write_file(ws / "Local_c.json", R"({"lastActivityAt": 9000})");
    write_file(ws / "notes.json", R"({"lastActivityAt": 9000})");
    write_file(ws / "deeper/local_d.json", R"({"lastActivityAt": 9000})");
    write_file(data / "claude-code-sessions/dev/local_e.json", R"({"lastActivityAt": 9000})");
    make_link((ws / "local_a.json").string(), ws / "local_link.json");
    const auto s = scan(data);
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.session_count, 2u);
    EXPECT_EQ(s.total_bytes,
              fs::file_size(ws / "local_a.json") + fs::file_size(ws / "local_b.JSON"));
    // File times are not used here, since they would exceed 5000; local_b's non-integer 1.5 and
    // its createdAt 4000 both stay below local_a.
    EXPECT_EQ(s.last_activity_ms, 5000);
    // Folders are trimmed of surrounding spaces (' /w/a ' becomes '/w/a') and listed newest first.
    EXPECT_EQ(s.recent_cwds, (std::vector<std::string>{"/w/a", "/w/b"}));
    EXPECT_EQ(s.primary_workspace, (DesktopCodeWorkspaceRef{"dev", "ws"}));
}

// A record with no time, or one that does not parse, takes its file's modification time for the
// activity figure, and both still count as sessions.
TEST(ScanDesktopCodeHistory, FallsBackToTheFileTimeWithoutRecordTimes) {
    TempHome home;
    const fs::path data = home / "Claude";
    const fs::path ws = data / "claude-code-sessions/dev/ws";
    write_file(ws / "local_untimed.json", R"({"cwd": "/w/untimed"})");
    write_file(ws / "local_broken.json", R"({"cwd": "/w/broken")");
    set_mtime_ms(ws / "local_untimed.json", 7'000'123);
    set_mtime_ms(ws / "local_broken.json", 8'000'456);
    const auto s = scan(data);
    EXPECT_EQ(s.session_count, 2u);
    EXPECT_EQ(s.last_activity_ms, 8'000'456);
    // The untimed record's folder is kept with time 0; the broken one gives none.
    EXPECT_EQ(s.recent_cwds, (std::vector<std::string>{"/w/untimed"}));
}

// Each folder keeps its newest time (/w/e: 50 beats 20), ties such as /w/c and /w/d at 30 go by
// text, the blank folder is dropped, and the list stops at five, so /w/a at 5 is cut.
TEST(ScanDesktopCodeHistory, RecentCwdsNewestFirstThenByText) {
    TempHome home;
    const fs::path data = home / "Claude";
    const fs::path ws = data / "claude-code-sessions/dev/ws";
    const std::pair<const char*, int> records[] = {{"/w/f", 10}, {"/w/e", 20}, {"/w/d", 30},
                                                   {"/w/c", 30}, {"/w/b", 40}, {"/w/a", 5},
                                                   {"/w/e", 50}, {"   ", 60}};
    int n = 0;
    for (const auto& [cwd, t] : records)
        write_file(ws / ("local_" + std::to_string(n++) + ".json"),
                   nlohmann::json{{"cwd", cwd}, {"lastActivityAt", t}}.dump());
    EXPECT_EQ(scan(data).recent_cwds,
              (std::vector<std::string>{"/w/e", "/w/b", "/w/c", "/w/d", "/w/f"}));
}

TEST(ScanDesktopCodeHistory, PrimaryWorkspaceIsTheIdentityElseTheMostActive) {
    TempHome home;
    const fs::path data = home / "Claude";
    const fs::path store = data / "claude-code-sessions";
    write_file(store / "dev-a/ws-1/local_1.json", R"({"lastActivityAt": 100})");
    write_file(store / "dev-a/ws-1/local_2.json", R"({"lastActivityAt": 100})");
    write_file(store / "dev-b/ws-2/local_1.json", R"({"lastActivityAt": 300})");
    fs::create_directories(store / "dev-c/empty");
    // dev-b wins on newest activity (300 against 100) despite having fewer records; the empty
    // dev-c workspace is never picked.
    EXPECT_EQ(scan(data).primary_workspace, (DesktopCodeWorkspaceRef{"dev-b", "ws-2"}));

    write_file(store / "dev-a/ws-1/local_3.json", R"({"lastActivityAt": 300})");  // more records
    // Now both reach 300, and the tie goes to dev-a with three records against one.
    EXPECT_EQ(scan(data).primary_workspace, (DesktopCodeWorkspaceRef{"dev-a", "ws-1"}));

    // The signed-in identity overrides the activity choice although no records sit under its
    // folder.
    sign_in(data, "acct");
    EXPECT_EQ(scan(data).primary_workspace, (DesktopCodeWorkspaceRef{"acct", org}));
    // The reference converts to an object with device_id and workspace_id keys.
    nlohmann::ordered_json j = scan(data);
    EXPECT_EQ(j["primary_workspace"].dump(),
              R"({"device_id":"acct","workspace_id":")" + org + "\"}");
}

// Only an unreadable store path (here under a regular file) or an unreadable identity file turns
// into an error; each message names the action and the path.
TEST(ScanDesktopCodeHistory, FailsOnlyForTheStoreAndTheIdentity) {
    TempHome home;
    write_file(home / "file", "x");
    EXPECT_EQ(
        scan_desktop_code_history_with_data_dir(home / "Claude", home / "file/claude-code-sessions")
            .error(),
        "Inspect " + (home / "file/claude-code-sessions").string() +
            ": Not a directory (os error 20)");
    // A folder where the blocklist file belongs makes reading it fail, and that failure surfaces
    // from the scan.
    fs::create_directories(home / "Claude/extensions-blocklist.json");
    EXPECT_EQ(scan_desktop_code_history_with_data_dir(home / "Claude",
                                                      home / "Claude/claude-code-sessions")
                  .error(),
              "Read " + (home / "Claude/extensions-blocklist.json").string() +
                  ": Is a directory (os error 21)");
}

}  // namespace
}  // namespace tandrel::sessions
