#include "profiles/profile_lifecycle.hpp"

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "profiles/launchers.hpp"
#include "profiles/profile_fixture.hpp"
#include "profiles/registry.hpp"
#include "support/expected.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using testing::error_of;
using testing::make_link;
using testing::ProfileHome;
using testing::read_file;
using testing::write_file;
using Calls = std::vector<std::vector<std::string>>;

struct ClaudeProfiles : ProfileHome {
    ClaudeProfiles() { make_app(claude_app, {"electron.icns"}); }

    fs::path data_dir(const std::string& title) const {
        return home / ("Library/Application Support/Claude-" + title);
    }
    fs::path launcher(const std::string& title) const {
        return home / ("Applications/Claude " + title + ".app");
    }

    // An entry "work" holding only a Codex part.
    Status create_codex_entry_only() {
        RegistryFile registry;
        registry.profiles.push_back(RegistryProfile{.name = "work",
                                                    .type = "codex",
                                                    .desktop = std::nullopt,
                                                    .code = nullptr,
                                                    .codex = json{{"dataDir", "/x"}},
                                                    .created_at = "2024-05-01T12:00:00.123Z"});
        return save_registry(registry);
    }

    fs::path claude_app = apps / "Claude.app";
};

// createdAt is "now": checked for its form, then taken out of the comparison.
json without_created_at(json registry) {
    for (json& entry : registry["profiles"]) {
        EXPECT_TRUE(std::regex_match(entry["createdAt"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
            << entry["createdAt"];
        entry.erase("createdAt");
    }
    return registry;
}

TEST_F(ClaudeProfiles, CreatingADesktopProfileMakesItsFolderLauncherAndEntry) {
    auto created = create_desktop_profile("  My Work ");
    ASSERT_TRUE(created) << created.error();
    const std::string data = data_dir("My Work").string();
    const std::string app = launcher("My Work").string();
    EXPECT_EQ(ordered_json(*created), (ordered_json{{"id", "profile:my-work"},
                                                    {"name", "my-work"},
                                                    {"kind", "profile"},
                                                    {"data_dir", data},
                                                    {"app_path", claude_app.string()},
                                                    {"launcher_path", app},
                                                    {"managed", true},
                                                    {"is_running", false}}));
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(bundle_id(app), "com.orvane.my-work");
    EXPECT_EQ(launcher_script_of(app), *launcher_script(claude_app, data, std::nullopt));
    EXPECT_EQ(read_file(fs::path(app) / "Contents/Resources/applet.icns"), "icon of electron.icns");
    EXPECT_EQ(
        without_created_at(registry_json()),
        (json{{"version", 1},
              {"profiles",
               {{{"name", "my-work"},
                 {"type", "desktop"},
                 {"desktop",
                  {{"dataDir", data}, {"appPath", app}, {"claudeAppPath", claude_app.string()}}},
                 {"code", nullptr},
                 {"codex", nullptr}}}}}));
}

TEST_F(ClaudeProfiles, CreatingADesktopProfileIsRefusedWithTheseTexts) {
    EXPECT_EQ(error_of(create_desktop_profile("!!!")), "Profile name cannot be empty");
    ASSERT_TRUE(create_codex_entry_only());
    EXPECT_EQ(error_of(create_desktop_profile("Work")), "Profile \"work\" already exists");
    fs::remove_all(claude_app);
    EXPECT_EQ(error_of(create_desktop_profile("other")),
              "Claude.app was not found in /Applications or ~/Applications");
    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(error_of(create_desktop_profile("other")), "HOME is not set");
}

TEST_F(ClaudeProfiles, ALaterStepFailingLeavesWhatEarlierStepsMade) {
    write_file(home / "Library/Application Support", "not a folder");
    EXPECT_EQ(error_of(create_desktop_profile("work")),
              "Create profile data directory: Not a directory (os error 20)");
    fs::remove(home / "Library/Application Support");

    write_file(home / "Applications", "not a folder");
    EXPECT_EQ(error_of(create_desktop_profile("work")),
              "Create app parent directory: Not a directory (os error 20)");
    EXPECT_TRUE(fs::is_directory(data_dir("WORK")));
    EXPECT_FALSE(fs::exists(home / ".config/orvane/profiles.json"));
}

TEST_F(ClaudeProfiles, ClaudeAppInTheUsersApplicationsServesToo) {
    fs::remove_all(claude_app);
    make_app(home / "Applications/Claude.app");
    auto created = create_desktop_profile("work");
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(created->app_path, (home / "Applications/Claude.app").string());
}

TEST_F(ClaudeProfiles, CreatingACodeProfileMakesItsFolderAliasAndEntry) {
    ASSERT_TRUE(create_desktop_profile("My Work"));
    auto created = create_code_profile("My Work", false);
    ASSERT_TRUE(created) << created.error();
    const std::string folder = (home / ".claude-my-work").string();
    EXPECT_EQ(ordered_json(*created), (ordered_json{{"id", "profile:my-work"},
                                                    {"name", "my-work"},
                                                    {"kind", "profile"},
                                                    {"config_dir", folder},
                                                    {"alias_name", "claude-my-work"},
                                                    {"managed", true}}));
    EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));
    EXPECT_EQ(read_file(home / ".zshrc"),
              "# >>> orvane managed (do not edit)\nalias claude-my-work='CLAUDE_CONFIG_DIR=" +
                  folder + " claude'\n# <<< orvane managed\n");
    const json entry = registry_json()["profiles"][0];
    EXPECT_EQ(entry["type"], "both");
    EXPECT_EQ(entry["code"], (json{{"aliasName", "claude-my-work"},
                                   {"configDir", folder},
                                   {"rcPath", (home / ".zshrc").string()},
                                   {"shell", "zsh"}}));
    EXPECT_FALSE(entry["desktop"].is_null());
}

TEST_F(ClaudeProfiles, ACodeProfileOfItsOwnIsANewCodeEntry) {
    ASSERT_TRUE(create_code_profile("solo", true));  // no ~/.claude to seed from
    const json entry = registry_json()["profiles"][0];
    EXPECT_EQ(entry["type"], "code");
    EXPECT_TRUE(entry["desktop"].is_null() && entry["codex"].is_null());
    EXPECT_TRUE(fs::is_empty(home / ".claude-solo"));
}

TEST_F(ClaudeProfiles, CreatingACodeProfileIsRefusedWithTheseTexts) {
    EXPECT_EQ(error_of(create_code_profile(" Claude ", true)),
              "Alias would shadow the bare `claude` command");
    EXPECT_EQ(error_of(create_code_profile("---", true)), "Profile name cannot be empty");
    ASSERT_TRUE(create_code_profile("work", false));
    EXPECT_EQ(error_of(create_code_profile("work", false)),
              "Code profile \"work\" already exists — pick a different name");
    make_link("elsewhere", home / ".claude-other");  // dangling: nothing there
    write_file(home / ".claude-taken/x", "");
    EXPECT_EQ(error_of(create_code_profile("taken", false)),
              "Config dir " + (home / ".claude-taken").string() +
                  " already exists — pick a different name");

    write_file(home / "plain", "");
    home.set_env("HOME", (home / "plain").string());
    EXPECT_EQ(
        error_of(create_code_profile("new", false)),
        "Create " + (home / "plain/.claude-new").string() + ": Not a directory (os error 20)");
    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(error_of(create_code_profile("new", false)), "HOME is not set");
}

TEST_F(ClaudeProfiles, AFailedAliasWriteLeavesTheFolderAndNoEntry) {
    write_file(home / ".zshrc", "\xFF");
    EXPECT_EQ(error_of(create_code_profile("work", false)),
              "Read " + (home / ".zshrc").string() + ": stream did not contain valid UTF-8");
    EXPECT_TRUE(fs::is_directory(home / ".claude-work"));
    EXPECT_FALSE(fs::exists(home / ".config/orvane/profiles.json"));
}

TEST_F(ClaudeProfiles, SeedingCopiesTheDefaultFolderButNotItsHistoryCredentialsOrLinks) {
    const fs::path src = home / ".claude";
    write_file(src / "settings.json", "{}");
    write_file(src / "CLAUDE.md", "# memory");
    write_file(src / "skills/review/SKILL.md", "skill");
    make_link("../../CLAUDE.md", src / "skills/review/memory.md");
    for (const char* skipped : {"projects/p/s.jsonl", "todos/t.json", "statsig/s",
                                "shell-snapshots/x", ".credentials.json", "my-credentials/secret"})
        write_file(src / skipped, "x");
    make_link("settings.json", src / "linked.json");

    ASSERT_TRUE(create_code_profile("work", true));
    std::vector<std::string> copied;
    const fs::path dst = home / ".claude-work";
    for (auto it = fs::recursive_directory_iterator(dst); it != fs::recursive_directory_iterator();
         ++it)
        copied.push_back(it->path().lexically_relative(dst).string());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied,
              (std::vector<std::string>{"CLAUDE.md", "settings.json", "skills", "skills/review",
                                        "skills/review/SKILL.md", "skills/review/memory.md"}));
    EXPECT_EQ(fs::read_symlink(dst / "skills/review/memory.md"), "../../CLAUDE.md");
    EXPECT_EQ(read_file(dst / "CLAUDE.md"), "# memory");
}

TEST_F(ClaudeProfiles, CopySeedDirFailsWithTheseTexts) {
    EXPECT_EQ(error_of(copy_seed_dir(home / "missing", home / "to")),
              "Read " + (home / "missing").string() + ": No such file or directory (os error 2)");
    write_file(home / "file", "");
    EXPECT_EQ(error_of(copy_seed_dir(home.path(), home / "file/to")),
              "Create " + (home / "file/to").string() + ": Not a directory (os error 20)");
}

TEST_F(ClaudeProfiles, LaunchingOpensTheLauncherOrElseTheAppOnTheDataFolder) {
    ASSERT_TRUE(create_desktop_profile("work"));
    fs::create_directories(home / "Library/Application Support/Claude");

    ASSERT_TRUE(launch_desktop_install("default"));
    ASSERT_TRUE(launch_desktop_install("profile:work"));
    fs::remove_all(launcher("WORK"));
    ASSERT_TRUE(launch_desktop_install("profile:work"));
    EXPECT_EQ(open.calls(), (Calls{{"-n", "-a", claude_app.string()},
                                   {launcher("WORK").string()},
                                   {"-n", "-a", claude_app.string(), "--args",
                                    "--user-data-dir=" + data_dir("WORK").string()}}));

    EXPECT_EQ(error_of(launch_desktop_install("profile:nope")), "Install not found: profile:nope");
    open.errors("LSOpenURLsWithRole() failed\n");
    open.exits(1);
    EXPECT_EQ(error_of(launch_desktop_install("profile:work")),
              "Launch Claude profile failed: LSOpenURLsWithRole() failed");
    EXPECT_EQ(error_of(launch_desktop_install("default")),
              "Launch Claude Desktop failed: LSOpenURLsWithRole() failed");
}

TEST_F(ClaudeProfiles, DeletingKeepsTheFoldersUnlessAskedAndKeepsOtherParts) {
    ASSERT_TRUE(create_desktop_profile("work"));
    ASSERT_TRUE(create_code_profile("work", false));
    ASSERT_TRUE(create_desktop_profile("team"));
    write_file(home / ".zshrc", read_file(home / ".zshrc") + "alias ll='ls -l'\n");
    edit_registry([](RegistryProfile& p) { p.codex = json{{"dataDir", "/x"}}; });

    ASSERT_TRUE(delete_desktop_profile("profile:work", false));
    EXPECT_FALSE(fs::exists(launcher("WORK")));
    EXPECT_TRUE(fs::is_directory(data_dir("WORK")));
    EXPECT_TRUE(fs::is_directory(home / ".claude-work"));
    EXPECT_EQ(read_file(home / ".zshrc"), "alias ll='ls -l'\n");
    const json registry = registry_json();
    ASSERT_EQ(registry["profiles"].size(), 2u);
    EXPECT_EQ(registry["profiles"][0]["name"], "work");
    EXPECT_EQ(registry["profiles"][0]["type"], "codex");
    EXPECT_TRUE(registry["profiles"][0]["desktop"].is_null() &&
                registry["profiles"][0]["code"].is_null());
    EXPECT_EQ(registry["profiles"][1]["name"], "team");
}

TEST_F(ClaudeProfiles, DeletingWithDataRemovesTheFoldersAndTheEntry) {
    ASSERT_TRUE(create_desktop_profile("work"));
    ASSERT_TRUE(create_code_profile("work", false));
    write_file(data_dir("WORK") / "Cookies", "x");
    ASSERT_TRUE(delete_desktop_profile("profile:work", true));
    EXPECT_FALSE(fs::exists(launcher("WORK")));
    EXPECT_FALSE(fs::exists(data_dir("WORK")));
    EXPECT_FALSE(fs::exists(home / ".claude-work"));
    EXPECT_EQ(registry_json()["profiles"], json::array());
}

TEST_F(ClaudeProfiles, DeletingIsRefusedWithTheseTextsAndRemovesNothing) {
    ASSERT_TRUE(create_desktop_profile("work"));
    ASSERT_TRUE(create_code_profile("work", false));
    const std::string rc_before = read_file(home / ".zshrc");
    const auto nothing_removed = [&](const std::string& why) {
        EXPECT_TRUE(fs::exists(launcher("WORK"))) << why;
        EXPECT_TRUE(fs::exists(data_dir("WORK"))) << why;
        EXPECT_TRUE(fs::exists(home / ".claude-work")) << why;
        EXPECT_EQ(read_file(home / ".zshrc"), rc_before) << why;
        EXPECT_EQ(registry_json()["profiles"].size(), 1u) << why;
    };

    EXPECT_EQ(error_of(delete_desktop_profile("profile:gone", true)),
              "Profile not found: profile:gone");
    ps.prints("/Applications/Claude.app/Contents/MacOS/Claude --user-data-dir=" +
              data_dir("WORK").string() + "\n");
    EXPECT_EQ(error_of(delete_desktop_profile("profile:work", true)),
              "Quit work before deleting it");
    nothing_removed("running");
    ps.prints("");

    // The registry may name other paths than the profile's; none is removed.
    fs::create_directories(home / "Documents");
    edit_registry([&](RegistryProfile& p) { p.desktop->app_path = (home / "Documents").string(); });
    EXPECT_EQ(error_of(delete_desktop_profile("profile:work", false)),
              "Profile launcher path mismatch — refusing to delete.");
    edit_registry([&](RegistryProfile& p) {
        p.desktop->app_path = launcher("WORK").string();
        p.code["configDir"] = (home / "Documents").string();
    });
    EXPECT_EQ(error_of(delete_desktop_profile("profile:work", true)),
              "Claude Code config dir path mismatch — refusing to delete.");
    edit_registry([&](RegistryProfile& p) {
        p.code["configDir"] = (home / ".claude-work").string();
        p.desktop->data_dir = (home / "Library/Application Support/Claude-WORK/../../..").string();
    });
    EXPECT_EQ(error_of(delete_desktop_profile("profile:work", true)),
              "Profile data dir path mismatch — refusing to delete.");
    nothing_removed("mismatch");
    EXPECT_TRUE(fs::is_directory(home / "Documents"));

    // The data folder links out of the home folder: refused before the
    // launcher, the alias or the Claude Code folder go.
    edit_registry([&](RegistryProfile& p) { p.desktop->data_dir = data_dir("WORK").string(); });
    const fs::path outside = home.path().string() + "-outside";
    fs::create_directories(outside);
    fs::remove_all(data_dir("WORK"));
    make_link(outside.string(), data_dir("WORK"));
    EXPECT_EQ(error_of(delete_desktop_profile("profile:work", true)),
              "Refusing to delete " + outside.string() + " — not safely under the home directory.");
    nothing_removed("data folder outside the home");
    EXPECT_TRUE(fs::is_directory(outside));
    fs::remove_all(outside);
}

TEST_F(ClaudeProfiles, TheDefaultInstallIsErasedOnlyWithItsData) {
    const fs::path default_dir = home / "Library/Application Support/Claude";
    write_file(default_dir / "config.json", "{}");
    ASSERT_TRUE(create_desktop_profile("work"));
    const std::string registry_before = read_file(home / ".config/orvane/profiles.json");

    EXPECT_EQ(error_of(delete_desktop_profile("default", false)),
              "The default install has nothing to remove but its data — enable 'erase data' to "
              "delete it.");
    EXPECT_TRUE(fs::exists(default_dir / "config.json"));
    ASSERT_TRUE(delete_desktop_profile("default", true));
    EXPECT_FALSE(fs::exists(default_dir));
    EXPECT_TRUE(fs::exists(data_dir("WORK")));
    EXPECT_EQ(read_file(home / ".config/orvane/profiles.json"), registry_before);
}

TEST_F(ClaudeProfiles, RemoveDataDirRemovesOnlyProfileFoldersUnderHome) {
    const std::string h = home.path().string();
    for (const char* dir :
         {"a/b", ".codex", ".codex-x", ".claude-x", "Documents", ".claude", "real/x"})
        write_file(home / dir / "f", "x");
    make_link((home / "real/x").string(), home / ".claude-link");
    make_link((home / "Documents").string(), home / ".claude-docs");
    make_link(".claude-loop", home / ".claude-loop");
    const struct {
        std::string path;
        std::string error;  // empty: removed
    } cases[] = {
        {h, "Refusing to delete the home or root directory."},
        {"/", "Refusing to delete the home or root directory."},
        {h + "/a/..", "Refusing to delete the home or root directory."},
        {home.path().parent_path().string(),
         "Refusing to delete an ancestor of the home directory."},
        {"/usr", "Refusing to delete /usr — not safely under the home directory."},
        {h + "/.claude",
         "Refusing to delete " + h + "/.claude — too shallow under the home directory."},
        {h + "/Documents",
         "Refusing to delete " + h + "/Documents — too shallow under the home directory."},
        {h + "/.claude-docs",
         "Refusing to delete " + h + "/Documents — too shallow under the home directory."},
        {h + "/.claude-loop",
         "Canonicalize " + h + "/.claude-loop: Too many levels of symbolic links (os error 40)"},
        {h + "/missing", ""},
        {h + "/a/b", ""},
        {h + "/.codex", ""},
        {h + "/.codex-x", ""},
        {h + "/.claude-x", ""},
        {h + "/.claude-link", ""},
    };
    for (const auto& c : cases) {
        const Status status = remove_data_dir(c.path);
        EXPECT_EQ(status ? std::string() : status.error(), c.error) << c.path;
    }
    for (const char* gone : {"a/b", ".codex", ".codex-x", ".claude-x", "real/x"})
        EXPECT_FALSE(fs::exists(home / gone)) << gone;
    EXPECT_TRUE(fs::is_symlink(home / ".claude-link"));
    EXPECT_TRUE(fs::exists(home / "Documents/f"));
    EXPECT_TRUE(fs::exists(home / ".claude/f"));
    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(error_of(remove_data_dir("/x")), "HOME is not set");
}

}  // namespace
}  // namespace tandrel::profiles
