/*
 * Tests the listings of Claude desktop, Codex and Claude Code installs, and the column lookups
 * built from them. InstallsFixture writes a profile registry into the temporary home, with "$H"
 * replaced by the home path. It routes ps to a fake whose output each test sets and points lsof
 * and mdfind at paths that do not exist, so a process can only show as running through its ps
 * line. json_of serializes a listing so the expected list, in order, with every field, can be
 * compared as one string. RunningListsFixture instead uses the real ps and lsof against shell
 * processes copied into fake app bundles.
 */
#include "profiles/installs.hpp"

#include <gtest/gtest.h>

#include "platform/fake_tool.hpp"
#include "platform/live_process.hpp"
#include "platform/system_tools.hpp"
#include "profiles/registry.hpp"
#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::FakeTool;
using testing::LiveProcess;
using testing::make_link;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

// A home with its own applications folder and a process table that shows
// whatever the test puts into the fake ps.
struct InstallsFixture : ::testing::Test {
    // apps stands for the system applications folder through TANDREL_APPS_ROOT, and ps is the fake
    // that stands for the process table.
    InstallsFixture() : apps(home / "System Apps"), ps(home / "tools", "ps") {
        home.set_env("TANDREL_APPS_ROOT", apps.string());
        fs::create_directories(apps);
        platform::SystemTools tools = platform::default_system_tools();
        tools.ps = ps.path();
        // Neither path exists, so detection through open files and the Spotlight search for the
        // Codex app find nothing here.
        tools.lsof = home / "tools/no-lsof";
        tools.mdfind = home / "tools/no-mdfind";
        fakes.emplace(tools);
    }

    // The text with "$H" standing for the home folder.
    std::string at_home(std::string text) const {
        // Replaces each "$H" in turn, searching from the start each time. For example, "$H/.zshrc"
        // with the home at /tmp/h becomes "/tmp/h/.zshrc".
        for (std::size_t at; (at = text.find("$H")) != std::string::npos;)
            text.replace(at, 2, home.path().string());
        return text;
    }
    // Wraps the given entries into a version 1 registry, so registry("") writes an empty profiles
    // array.
    void registry(const std::string& profiles_json) {
        write_file(home / ".config/orvane/profiles.json",
                   at_home(R"({"version": 1, "profiles": [)" + profiles_json + "]}"));
    }
    template <class T>
    std::string json_of(const Result<std::vector<T>>& list) {
        // Reports a failed listing here and returns an empty string, so the caller's comparison
        // fails as well.
        EXPECT_TRUE(list) << list.error();
        return list ? ordered_json(*list).dump() : std::string();
    }

    TempHome home;
    fs::path apps;
    FakeTool ps;
    std::optional<platform::ScopedSystemTools> fakes;
};

// A "both" profile with desktop and code parts and a null codex part. It is reused by several
// tests.
const char* kDesktopWork = R"({"name": "work", "type": "both",
  "desktop": {"dataDir": "$H/Library/Application Support/Claude-WORK",
              "appPath": "$H/Applications/Claude WORK.app", "claudeAppPath": "$H/System Apps/Claude.app"},
  "code": {"aliasName": "claude-work", "configDir": "$H/.claude-work", "rcPath": "$H/.zshrc", "shell": "zsh"},
  "codex": null, "createdAt": "2024-05-01T12:00:00.000Z"})";

using ListDesktopInstalls = InstallsFixture;

// The default install comes first, with no launcher and managed false. A profile's app_path comes
// from claudeAppPath and its launcher_path from appPath. The codex-only profile is left out of the
// desktop list.
TEST_F(ListDesktopInstalls, ListsTheDefaultInstallThenTheRegistryProfiles) {
    fs::create_directories(apps / "Claude.app");
    fs::create_directories(home / "Library/Application Support/Claude");
    registry(std::string(kDesktopWork) + R"(,
      {"name": "cx", "type": "codex", "codex": {"dataDir": "/x"}, "createdAt": "t"})");
    EXPECT_EQ(json_of(list_desktop_installs()),
              at_home(R"([{"id":"default","name":"default","kind":"default",)"
                      R"("data_dir":"$H/Library/Application Support/Claude",)"
                      R"("app_path":"$H/System Apps/Claude.app","launcher_path":null,)"
                      R"("managed":false,"is_running":false},)"
                      R"({"id":"profile:work","name":"work","kind":"profile",)"
                      R"("data_dir":"$H/Library/Application Support/Claude-WORK",)"
                      R"("app_path":"$H/System Apps/Claude.app",)"
                      R"("launcher_path":"$H/Applications/Claude WORK.app",)"
                      R"("managed":true,"is_running":false}])"));
}

// The default install needs both the app and the default data folder. With only the folder, and
// then with only an app in the user's Applications, just the profile is listed.
TEST_F(ListDesktopInstalls, NeedsTheAppAndTheFolderForTheDefaultInstall) {
    fs::create_directories(home / "Library/Application Support/Claude");
    registry(kDesktopWork);  // its data folder does not exist: listed all the same
    auto list = list_desktop_installs();
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].id, "profile:work");

    fs::remove_all(home / "Library");
    fs::create_directories(home / "Applications/Claude.app");
    list = list_desktop_installs();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1u);

    // With nothing to list, the listing does not run ps at all.
    registry("");
    const std::size_t ps_runs = ps.calls().size();
    EXPECT_EQ(json_of(list_desktop_installs()), "[]");
    EXPECT_EQ(ps.calls().size(), ps_runs);  // nothing listed, nothing to detect
}

TEST_F(ListDesktopInstalls, MarksTheInstallsThatARunningProcessUses) {
    fs::create_directories(apps / "Claude.app");
    fs::create_directories(home / "Library/Application Support/Claude");
    fs::create_directories(home / "elsewhere/Claude-Real");
    make_link((home / "elsewhere/Claude-Real").string(),
              home / "Library/Application Support/Claude-Linked");
    // Expected order: default, work, linked. The ps line with a flag gives "./" and a trailing
    // slash, and the linked profile's folder resolves through its link to the same real folder, so
    // it matches.
    registry(std::string(kDesktopWork) + R"(,
      {"name": "linked", "type": "desktop", "desktop": {"dataDir": "$H/Library/Application Support/Claude-Linked",
       "appPath": "/l.app", "claudeAppPath": "/c.app"}, "createdAt": "t"})");
    // Started without a flag: the default folder. The other names the real
    // folder behind the profile's link.
    ps.prints(at_home(
        "/x/Claude.app/Contents/MacOS/Claude\n"
        "/x/Claude.app/Contents/MacOS/Claude --user-data-dir=$H/elsewhere/./Claude-Real/\n"));
    auto list = list_desktop_installs();
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_TRUE((*list)[0].is_running);
    EXPECT_FALSE((*list)[1].is_running);
    EXPECT_TRUE((*list)[2].is_running);
    EXPECT_EQ(ps.calls().size(), 1u);  // one process-table read per listing

    // When ps fails, every install is shown as not running and the listing itself still succeeds.
    ps.exits(1);
    list = list_desktop_installs();
    ASSERT_TRUE(list);
    for (const DesktopInstall& install : *list) EXPECT_FALSE(install.is_running);
}

using ListCodexInstalls = InstallsFixture;

TEST_F(ListCodexInstalls, TakesProfilesWhoseCodexPartNamesADataFolder) {
    fs::create_directories(home / "Applications/ChatGPT.app");
    fs::create_directories(home / "Library/Application Support/Codex");
    registry(R"(
      {"name": "work", "type": "codex", "codex": {"codexAppPath": "/A/Codex.app", "codexHome": "$H/.codex-work",
        "dataDir": "$H/Library/Application Support/Codex-WORK", "launcherPath": "$H/Applications/Codex WORK.app"},
       "createdAt": "t"},
      {"name": "old", "type": "codex", "codex": {"dataDir": "/d/old", "appPath": "/l/Old.app"}, "createdAt": "t"},
      {"name": "nulled", "type": "codex", "codex": {"dataDir": "/d/n", "launcherPath": null, "appPath": "/l.app",
        "codexAppPath": 5}, "createdAt": "t"},
      {"name": "nodata", "type": "codex", "codex": {"codexHome": "/h"}, "createdAt": "t"},
      {"name": "text", "type": "codex", "codex": "dataDir", "createdAt": "t"},
      {"name": "desk", "type": "desktop", "desktop": {"dataDir": "/d", "appPath": "/a", "claudeAppPath": "/c"},
       "createdAt": "t"})");
    // Profiles without a codex dataDir, with a codex part that is not an object, or of another
    // type are left out. When launcherPath is absent, appPath fills launcher_path, as for "old".
    // An explicit null launcherPath stays null, and a codexAppPath that is not a string gives a
    // null app_path, as for "nulled". The default's app_path is whatever the Codex app lookup
    // finds.
    EXPECT_EQ(
        json_of(list_codex_installs()),
        at_home(
            R"([{"id":"default","name":"default","kind":"default",)"
            R"("data_dir":"$H/Library/Application Support/Codex",)"
            R"("app_path":"$H/Applications/ChatGPT.app","launcher_path":null,)"
            R"("managed":false,"is_running":false},)"
            R"({"id":"profile:work","name":"work","kind":"profile",)"
            R"("data_dir":"$H/Library/Application Support/Codex-WORK",)"
            R"("app_path":"/A/Codex.app","launcher_path":"$H/Applications/Codex WORK.app",)"
            R"("managed":true,"is_running":false},)"
            R"({"id":"profile:old","name":"old","kind":"profile","data_dir":"/d/old",)"
            R"("app_path":null,"launcher_path":"/l/Old.app","managed":true,"is_running":false},)"
            R"({"id":"profile:nulled","name":"nulled","kind":"profile","data_dir":"/d/n",)"
            R"("app_path":null,"launcher_path":null,"managed":true,"is_running":false}])"));
}

TEST_F(ListCodexInstalls, MarksTheInstallsThatARunningProcessUses) {
    fs::create_directories(apps / "Codex.app");
    fs::create_directories(home / "Library/Application Support/Codex");
    registry(
        R"({"name": "a", "type": "codex", "codex": {"dataDir": "/d/Codex-A"}, "createdAt": "t"},
                {"name": "b", "type": "codex", "codex": {"dataDir": "/d/Codex-B"}, "createdAt": "t"})");
    // A leading process number on the ps line does not stop the flag from being read. Its folder
    // matches profile b, the third entry after the default and a.
    ps.prints("12 /Applications/Codex.app/Contents/MacOS/Codex --user-data-dir=/d/Codex-B\n");
    auto list = list_codex_installs();
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_FALSE((*list)[0].is_running);
    EXPECT_FALSE((*list)[1].is_running);
    EXPECT_TRUE((*list)[2].is_running);
}

using ListCodeInstalls = InstallsFixture;

// Every registry entry is listed, whatever its type. When configDir is missing or not a string,
// the folder comes from the name: "My Team" becomes ".claude-my-team", with id "profile:my-team".
// aliasName is still taken from an odd entry. The default entry is named "Default" and has no
// alias.
TEST_F(ListCodeInstalls, ListsEveryRegistryEntryWhateverItsParts) {
    fs::create_directories(home / ".claude");
    registry(std::string(kDesktopWork) + R"(,
      {"name": "desk", "type": "desktop", "desktop": {"dataDir": "/d", "appPath": "/a", "claudeAppPath": "/c"},
       "createdAt": "t"},
      {"name": "My Team", "type": "codex", "codex": {"dataDir": "/x"}, "createdAt": "t"},
      {"name": "odd", "type": "code", "code": {"configDir": 7, "aliasName": "claude-odd"}, "createdAt": "t"})");
    EXPECT_EQ(
        json_of(list_code_installs()),
        at_home(R"([{"id":"default","name":"Default","kind":"default",)"
                R"("config_dir":"$H/.claude","alias_name":null,"managed":false},)"
                R"({"id":"profile:work","name":"work","kind":"profile",)"
                R"("config_dir":"$H/.claude-work","alias_name":"claude-work","managed":true},)"
                R"({"id":"profile:desk","name":"desk","kind":"profile",)"
                R"("config_dir":"$H/.claude-desk","alias_name":null,"managed":true},)"
                R"({"id":"profile:my-team","name":"My Team","kind":"profile",)"
                R"("config_dir":"$H/.claude-my-team","alias_name":null,"managed":true},)"
                R"({"id":"profile:odd","name":"odd","kind":"profile",)"
                R"("config_dir":"$H/.claude-odd","alias_name":"claude-odd","managed":true}])"));
}

TEST_F(ListCodeInstalls, AddsUnmanagedFoldersThatClaudeCodeHasUsed) {
    registry(kDesktopWork);
    // Makes a folder under the home; names ending in "/" become subfolders, and other files get a
    // small JSON body.
    const auto folder = [&](const std::string& name, std::initializer_list<const char*> files) {
        fs::create_directories(home / name);
        for (const char* f : files) {
            const std::string file = f;
            if (file.ends_with("/"))
                fs::create_directories(home / name / file);
            else
                write_file(home / name / file, file == "history.jsonl" ? "{}\n" : "{}");
        }
    };
    // From here on, each folder tests one case of the scan for ".claude-" folders that are not in
    // the registry.
    folder(".claude-foo", {"settings.json", "history.jsonl"});
    folder(".claude-b", {"projects/", "projects/-Users-a-x/"});
    folder(".claude-a", {"sessions/", "history.jsonl"});
    folder(".claude-Z", {"settings.json", "projects/", "projects/p/"});
    // Only settings.json, an empty projects folder and an empty history, so it is not listed.
    folder(".claude-empty-history", {"settings.json", "projects/"});
    write_file(home / ".claude-empty-history/history.jsonl", "");
    // A non-empty history next to an unknown folder is not enough either.
    folder(".claude-no-layout", {"history.jsonl", "other/"});
    // An empty suffix after ".claude-" is not listed.
    folder(".claude-", {"settings.json", "history.jsonl"});
    folder(".claude-work", {"settings.json", "history.jsonl"});  // the registry's own
    // A link to the registry's own folder does not add a second entry.
    make_link((home / ".claude-work").string(), home / ".claude-alias");
    folder("elsewhere", {"settings.json", "history.jsonl"});
    make_link((home / "elsewhere").string(), home / ".claude-linked");
    write_file(home / ".claude-file", "x");
    // A folder name with a byte that is not valid UTF-8 is left out.
    folder(".claude-bad\xFF", {"settings.json", "history.jsonl"});

    auto list = list_code_installs();
    ASSERT_TRUE(list) << list.error();
    std::vector<std::string> ids;
    for (const CodeInstall& install : *list) ids.push_back(install.id);
    // There is no ~/.claude, so no default entry. Registry profiles come first, then found folders
    // sorted by suffix in byte order, which puts "Z" before lowercase names.
    EXPECT_EQ(ids, (std::vector<std::string>{"profile:work", "disk:Z", "disk:a", "disk:b",
                                             "disk:foo", "disk:linked"}));
    // The fifth id above is "disk:foo". It is unmanaged and, like registry entries, has kind
    // "profile".
    const CodeInstall& foo = (*list)[4];
    EXPECT_EQ(ordered_json(foo).dump(),
              at_home(R"({"id":"disk:foo","name":"foo","kind":"profile",)"
                      R"("config_dir":"$H/.claude-foo","alias_name":null,"managed":false})"));
    // A link is listed under its own name, not where it leads.
    EXPECT_EQ((*list)[5].config_dir, (home / ".claude-linked").string());
}

TEST_F(InstallsFixture, CodexColumnsComeFromTheNameNotTheStoredHome) {
    // Expected columns: the default, then each codex-type profile, even one whose codex part is
    // false. The desktop profile gives no column.
    registry(
        R"({"name": "work", "type": "codex", "codex": {"codexHome": "/elsewhere"}, "createdAt": "t"},
                {"name": "desk", "type": "desktop", "desktop": {"dataDir": "/d", "appPath": "/a", "claudeAppPath": "/c"},
                 "createdAt": "t"},
                {"name": "any", "type": "codex", "codex": false, "createdAt": "t"})");
    auto columns = codex_profile_columns();
    ASSERT_TRUE(columns) << columns.error();
    ASSERT_EQ(columns->size(), 3u);
    const auto expect_column = [](const CodexCol& c, const std::string& id,
                                  const std::string& label, const std::string& kind,
                                  const fs::path& home) {
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(c.label, label);
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.home.native(), home.native());
    };
    // Every home is built from the name under HOME; the stored codexHome "/elsewhere" is ignored.
    expect_column((*columns)[0], "default", "Default", "default", home / ".codex");
    expect_column((*columns)[1], "profile:work", "work", "profile", home / ".codex-work");
    expect_column((*columns)[2], "profile:any", "any", "profile", home / ".codex-any");

    home.set_env("CODEX_HOME", "/cx");
    // Only the default column follows CODEX_HOME.
    EXPECT_EQ(codex_home_for_column("default")->value().native(), "/cx");
    EXPECT_EQ(codex_home_for_column("profile:work")->value().native(),
              (home / ".codex-work").native());
    EXPECT_EQ(*codex_home_for_column("profile:desk"), std::nullopt);
    // An id that matches no column, including one that differs only in case, gives nullopt rather
    // than an error.
    EXPECT_EQ(*codex_home_for_column("Default"), std::nullopt);

    registry("");
    columns = codex_profile_columns();
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->size(), 1u);  // the default column stands alone
}

TEST_F(InstallsFixture, ClaudeConfigForColumnLooksUpTheClaudeCodeList) {
    registry(kDesktopWork);
    write_file(home / ".claude-foo/settings.json", "{}");
    write_file(home / ".claude-foo/history.jsonl", "{}\n");
    // Ids from both the folder scan and the registry resolve to the config folders that
    // list_code_installs reports.
    EXPECT_EQ(claude_config_for_column("disk:foo")->value().native(),
              (home / ".claude-foo").native());
    EXPECT_EQ(claude_config_for_column("profile:work")->value().native(),
              (home / ".claude-work").native());
    EXPECT_EQ(*claude_config_for_column("default"), std::nullopt);  // no ~/.claude
}

TEST_F(InstallsFixture, EveryListFailsWholeOnABadRegistryAndLeavesItAlone) {
    fs::create_directories(apps / "Claude.app");
    fs::create_directories(apps / "Codex.app");
    fs::create_directories(home / "Library/Application Support/Claude");
    fs::create_directories(home / "Library/Application Support/Codex");
    const std::string bad = R"({"version": 1, "profiles": [{"name": "a"}]})";
    write_file(home / ".config/orvane/profiles.json", bad);
    // A missing field fails the parse, and the message gives its line and column.
    const std::string error = "Parse registry: missing field `type` at line 1 column 41";
    EXPECT_EQ(list_desktop_installs().error(), error);
    EXPECT_EQ(list_codex_installs().error(), error);
    EXPECT_EQ(list_code_installs().error(), error);
    EXPECT_EQ(codex_profile_columns().error(), error);
    EXPECT_EQ(codex_home_for_column("default").error(), error);
    EXPECT_EQ(claude_config_for_column("default").error(), error);
    // No listing rewrites or repairs the registry file on failure.
    EXPECT_EQ(read_file(home / ".config/orvane/profiles.json"), bad);
}

TEST_F(InstallsFixture, EveryListNeedsHome) {
    home.set_env("CODEX_HOME", "/cx");  // the default column alone would not need it
    // Every listing still fails, because profile paths are built from HOME.
    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(list_desktop_installs().error(), "HOME is not set");
    EXPECT_EQ(list_codex_installs().error(), "HOME is not set");
    EXPECT_EQ(list_code_installs().error(), "HOME is not set");
    EXPECT_EQ(codex_profile_columns().error(), "HOME is not set");
}

// The lists through the real ps and lsof, with stand-in app processes running
// on a profile's data folder.
struct RunningListsFixture : ::testing::Test {
    RunningListsFixture() {
        home.set_env("HOME", fs::canonical(home.path()).string());  // lsof prints real paths
        // The fake apps live in the folder that TANDREL_APPS_ROOT names, inside the home.
        home.set_env("TANDREL_APPS_ROOT", (home / "System Apps").string());
    }
    fs::path fake_app(const std::string& bundle) {
        // A copy of /bin/sh placed inside a bundle, so the process path ps shows lies inside
        // "<bundle>.app".
        const fs::path exe = home / "System Apps" / (bundle + ".app/Contents/MacOS") / bundle;
        fs::create_directories(exe.parent_path());
        fs::copy_file("/bin/sh", exe);
        // The copy must be executable for LiveProcess to start it.
        fs::permissions(exe, fs::perms::owner_all);
        return exe;
    }
    fs::path support() const { return fs::canonical(home.path()) / "Library/Application Support"; }
    TempHome home;
};

TEST_F(RunningListsFixture, ShowsARunningClaudeDesktopProfile) {
    const fs::path exe = fake_app("Claude");
    write_file(home / ".config/orvane/profiles.json",
               R"({"version": 1, "profiles": [
                 {"name": "work", "type": "desktop", "desktop": {"dataDir": ")" +
                   (support() / "Claude-WORK").string() +
                   R"(", "appPath": "/l.app", "claudeAppPath": "/c.app"},
                  "createdAt": "t"},
                 {"name": "home", "type": "desktop", "desktop": {"dataDir": ")" +
                   (support() / "Claude-HOME").string() +
                   R"(", "appPath": "/l.app", "claudeAppPath": "/c.app"},
                  "createdAt": "t"}]})");
    // "sh" fills $0 and the flag becomes $1, so it appears in the process's ps line. The script
    // prints ready and then blocks on read, so the process is still running while the list is
    // built.
    LiveProcess app(exe, {"-c", "echo ready; read x", "sh",
                          "--user-data-dir=" + (support() / "Claude-WORK").string()});
    // Waiting for "ready" ensures the process exists before the listing reads the process table.
    ASSERT_EQ(app.read_line(), "ready");
    auto list = list_desktop_installs();
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 2u);  // no default folder, so no default install
    EXPECT_EQ((*list)[0].id, "profile:work");
    EXPECT_TRUE((*list)[0].is_running);
    EXPECT_FALSE((*list)[1].is_running);
}

TEST_F(RunningListsFixture, ShowsARunningCodexProfileFoundByItsOpenFiles) {
    const fs::path exe = fake_app("Codex");
    write_file(support() / "Codex-WORK/state.db", "");
    write_file(home / ".config/orvane/profiles.json",
               R"({"version": 1, "profiles": [
                 {"name": "work", "type": "codex", "codex": {"dataDir": ")" +
                   (support() / "Codex-WORK").string() + R"("}, "createdAt": "t"}]})");
    // The descriptor opened with exec keeps state.db open while the script blocks, so only lsof
    // can link this process, which has no data folder flag, to the profile.
    LiveProcess app(exe, {"-c", "exec 3<\"$1\"; echo ready; read x", "sh",
                          (support() / "Codex-WORK/state.db").string()});
    ASSERT_EQ(app.read_line(), "ready");
    auto list = list_codex_installs();
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 1u);
    // There is no default Codex data folder, so the profile is the only entry and is found running
    // through its open file.
    EXPECT_TRUE((*list)[0].is_running);
}

}  // namespace
}  // namespace tandrel::profiles
