/*
 * Checks how backup sources are built from the three install lists and the global files, then
 * drives the commands layer against a home with a real registry. backup_sources takes one Result
 * per list and emits groups in a fixed order: code installs, codex installs, desktop installs,
 * then a registry source rooted in the config folder and a global-config source rooted in the
 * home. A failed list leaves out only its own group, but a missing HOME fails the whole call
 * because the global roots depend on it. The installed-home tests go through
 * commands::create_backup, restore_backup and take_startup_snapshot, and inspect the events they
 * send to a RecordingApp.
 */
#include "snapshots/sources.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "snapshots/commands.hpp"
#include "snapshots/fixture.hpp"

namespace tandrel::snapshots {
namespace {

using namespace testing;
using profiles::CodeInstall;
using profiles::CodexCol;
using profiles::DesktopInstall;

// kind, id, name, root and the items' count of each source.
std::vector<std::string> outline(const std::vector<BackupSource>& sources) {
    // One line per source, so a whole list can be compared in a single expectation.
    std::vector<std::string> out;
    for (const auto& s : sources)
        out.push_back(fmt::format("{} {} {} {} {}", s.kind, s.install_id, s.install_name,
                                  s.root.string(), s.items.size()));
    return out;
}

TEST(BackupSources, CodeThenCodexThenDesktopThenTheGlobalFiles) {
    TempHome home;
    const std::string h = home.path().string();
    const std::vector<CodeInstall> code{
        {"default", "Default", "default", "/h/.claude", std::nullopt, false},
        {"disk:x", "x", "profile", "/h/.claude-x", std::nullopt, false}};
    const std::vector<CodexCol> codex{{"profile:w", "w", "profile", "/h/.codex-w"}};
    const std::vector<DesktopInstall> desktop{
        {"profile:w", "w", "profile", "/h/Claude-W", "/A/Claude.app", std::nullopt, true, true}};
    // Plain vectors are passed here; the next test passes failed Results in the same places.
    const auto sources = backup_sources(code, codex, desktop);
    ASSERT_TRUE(sources) << sources.error();
    // The counts 5, 5, 4 and 2 are the lengths of code_items, codex_items and desktop_items. The
    // global roots come from the temporary home, not from the install paths given above.
    EXPECT_EQ(outline(*sources), (std::vector<std::string>{
                                     "code default Default /h/.claude 5",
                                     "code disk:x x /h/.claude-x 5",
                                     "codex profile:w w /h/.codex-w 4",
                                     "desktop profile:w w /h/Claude-W 2",
                                     "global registry Profiles registry " + h + "/.config/orvane 1",
                                     "global claude-json Claude global config " + h + " 1",
                                 }));
    EXPECT_EQ((*sources)[0].items, code_items());
    EXPECT_EQ((*sources)[2].items, codex_items());
    EXPECT_EQ((*sources)[3].items, desktop_items());
    EXPECT_EQ((*sources)[4].items, std::vector<std::string>{"profiles.json"});
    EXPECT_EQ((*sources)[5].items, std::vector<std::string>{".claude.json"});
}

TEST(BackupSources, AFailedListingLeavesOnlyItsGroupOut) {
    TempHome home;
    // A failed code list only removes the code sources; it is not reported as an error.
    const Result<std::vector<CodeInstall>> code = fail("Parse registry: bad");
    const std::vector<CodexCol> codex{{"default", "Default", "default", "/h/.codex"}};
    const Result<std::vector<DesktopInstall>> desktop = fail("HOME is not set");
    const auto sources = backup_sources(code, codex, desktop);
    ASSERT_TRUE(sources) << sources.error();
    // Three sources: the one codex install plus the two global sources.
    ASSERT_EQ(sources->size(), 3u);
    EXPECT_EQ((*sources)[0].kind, "codex");

    home.set_env("HOME", std::nullopt);
    // The same lists now fail as a whole, because without HOME the global sources cannot be
    // rooted.
    EXPECT_EQ(backup_sources(code, codex, desktop).error(), "HOME is not set");
}

// A home whose registry holds one profile of all three programs, with the
// default folders of each and a Claude.app to find.
struct InstalledHome {
    InstalledHome() {
        // Points the app lookup at a folder inside the temporary home, so the test never reads the
        // real machine's applications.
        home.set_env("TANDREL_APPS_ROOT", (home / "Apps").string());
        fs::create_directories(home / "Apps/Claude.app");
        const std::string h = home.path().string();
        // The registry holds one profile of type "both" whose desktop data folder and code config
        // folder are under the temporary home.
        write_file(home / ".config/orvane/profiles.json",
                   R"({"version": 1, "profiles": [{"name": "work", "type": "both",
          "desktop": {"dataDir": ")" +
                       h + R"(/Library/Application Support/Claude-WORK",
                      "appPath": "/l.app", "claudeAppPath": "/c.app"},
          "code": {"configDir": ")" +
                       h + R"(/.claude-work"},
          "codex": {"dataDir": "/d"}, "createdAt": "t"}]})");
        // Each install gets exactly one captured file, so each yields exactly one entry below.
        write_file(home / ".claude/CLAUDE.md", "default memory\n");
        write_file(home / ".claude-work/CLAUDE.md", "work memory\n");
        write_file(home / ".codex/AGENTS.md", "agents\n");
        write_file(home / ".codex-work/config.toml", "x = 1\n");
        write_file(home / "Library/Application Support/Claude/Claude Extensions/e/m.json", "{}");
        write_file(
            home / "Library/Application Support/Claude-WORK/Claude Extensions Settings/e.json",
            "{}");
        write_file(home / ".claude.json", "{}");
    }
    TempHome home;
};

TEST(InstalledBackupSources, CaptureEveryInstallOfTheThreeLists) {
    InstalledHome fixture;
    RecordingApp app;
    // create_backup lists the installs from the registry and the default folders, then snapshots
    // them.
    const auto m = commands::create_backup(app, "manual", "Manual backup");
    ASSERT_TRUE(m) << m.error();
    std::vector<std::string> captured;
    for (const auto& e : m->entries)
        captured.push_back(e.install_kind + " " + e.install_id + " " + e.rel);
    // The entry order follows the group order of backup_sources: code, codex, desktop, then the
    // two global files.
    EXPECT_EQ(captured, (std::vector<std::string>{
                            "code default CLAUDE.md",
                            "code profile:work CLAUDE.md",
                            "codex default AGENTS.md",
                            "codex profile:work config.toml",
                            "desktop default Claude Extensions",
                            "desktop profile:work Claude Extensions Settings",
                            "global registry profiles.json",
                            "global claude-json .claude.json",
                        }));
    // A backup sends exactly one event to the app.
    ASSERT_EQ(app.events().size(), 1u);

    const auto listed = commands::list_backups();
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 1u);
    write_file(fixture.home / ".claude-work/CLAUDE.md", "edited\n");
    // restore_backup finds the snapshot by id and restores all eight entries, bringing back the
    // profile's edited memory file.
    const auto summary = commands::restore_backup(app, m->id);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->restored, 8u);
    EXPECT_EQ(read_file(fixture.home / ".claude-work/CLAUDE.md"), "work memory\n");
    // The restore left its safety snapshot, which lists first because it is newest.
    EXPECT_EQ(commands::list_backups()->front().reason, "before-restore");
}

TEST(InstalledBackupSources, TheStartupThreadLetsItsHandleGo) {
    InstalledHome fixture;
    auto app = std::make_shared<RecordingApp>();
    // The thread gets its own shared_ptr copy. Once it is joined, a use count of 1 shows the
    // thread released that copy.
    std::thread(take_startup_snapshot, std::shared_ptr<AppHandle>(app)).join();
    EXPECT_EQ(app.use_count(), 1);
    const auto events = app->events();
    ASSERT_EQ(events.size(), 1u);
    // The backup event carries the manifest's fields, including the reason and the eight captured
    // files.
    EXPECT_EQ(events[0].first, "tandrel://backup");
    EXPECT_EQ(events[0].second.at("reason"), "startup");
    EXPECT_EQ(events[0].second.at("totalFiles"), 8);

    // The hook over the installs: a failure is an event and nothing more.
    fixture.home.set_env("HOME", std::nullopt);
    RecordingApp hooked;
    // The failure comes back only as a backup-failed event carrying the error text; the call
    // returns nothing that could stop the mutation.
    snapshot_before_mutation(hooked, "before-delete", "Before deleting content");
    ASSERT_EQ(hooked.events().size(), 1u);
    EXPECT_EQ(hooked.events()[0].first, "tandrel://backup-failed");
    EXPECT_EQ(hooked.events()[0].second, "HOME is not set");
}

}  // namespace
}  // namespace tandrel::snapshots
