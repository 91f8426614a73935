/*
 * Tests the profile lifecycle. ensure_codex_file_auth_backend forces file credential storage in a
 * profile's config.toml. create_codex_profile, launch_codex_install and delete_codex_profile act
 * on data folders, launcher bundles and the JSON registry. The CodexProfiles fixture builds on
 * ProfileHome, which supplies the temporary home, the apps folder and fake open and ps tools. The
 * tests set what those tools print and read back what they were called with.
 */
#include "profiles/codex_lifecycle.hpp"

#include <sys/stat.h>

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
using testing::TempHome;
using testing::write_file;
using Calls = std::vector<std::vector<std::string>>;

// lstat reads a link's own inode, not its target's. An unchanged inode shows the file was not
// replaced. If lstat fails, st stays zeroed and 0 is returned.
ino_t inode_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_ino;
}

// An empty config gets just the line. A new key goes after the last top-level key and before the
// blank line and the first table, so comments are kept. A key that already exists has only its
// value replaced, and its trailing comment stays.
TEST(EnsureCodexFileAuthBackend, WritesTheSettingIntoTheConfigAsTheEditorSplicesIt) {
    TempHome home;
    const fs::path config = home / ".codex-work/config.toml";
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {"", "cli_auth_credentials_store = \"file\"\n"},
        {"# my settings\nmodel = \"o3\" # fast\n\n[mcp_servers.docs]\ncommand = \"npx\"\n",
         "# my settings\nmodel = \"o3\" # fast\ncli_auth_credentials_store = \"file\"\n\n"
         "[mcp_servers.docs]\ncommand = \"npx\"\n"},
        {"model = \"o3\"\ncli_auth_credentials_store = \"keyring\" # was\n[x]\n",
         "model = \"o3\"\ncli_auth_credentials_store = \"file\" # was\n[x]\n"},
    };
    // The file is rewritten with each case's text first, so no case depends on the output of
    // another.
    for (const auto& c : cases) {
        write_file(config, c.before);
        ASSERT_TRUE(ensure_codex_file_auth_backend(home / ".codex-work")) << c.before;
        EXPECT_EQ(read_file(config), c.after) << c.before;
    }
}

TEST(EnsureCodexFileAuthBackend, CreatesAMissingHomeAndConfig) {
    TempHome home;
    ASSERT_TRUE(ensure_codex_file_auth_backend(home / "new/.codex-x"));
    EXPECT_EQ(read_file(home / "new/.codex-x/config.toml"),
              "cli_auth_credentials_store = \"file\"\n");
}

// Single quotes and no spaces still mean file storage. The same inode and the same text show the
// file was neither replaced nor changed.
TEST(EnsureCodexFileAuthBackend, LeavesAConfigThatAlreadySaysFileUnwritten) {
    TempHome home;
    const fs::path config = home / ".codex/config.toml";
    write_file(config, "cli_auth_credentials_store='file'\n");
    const ino_t before = inode_of(config);
    ASSERT_TRUE(ensure_codex_file_auth_backend(home / ".codex"));
    EXPECT_EQ(inode_of(config), before);
    EXPECT_EQ(read_file(config), "cli_auth_credentials_store='file'\n");
}

TEST(EnsureCodexFileAuthBackend, RefusesAConfigItCannotReadOrParseAndLeavesIt) {
    TempHome home;
    const fs::path config = home / ".codex/config.toml";
    write_file(config, "model = \n");
    Status status = ensure_codex_file_auth_backend(home / ".codex");
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().starts_with("Parse " + config.string() + ": ")) << status.error();
    EXPECT_NE(status.error().find("line 1"), std::string::npos) << status.error();
    EXPECT_EQ(read_file(config), "model = \n");

    write_file(config, "model = \"\xFF\"\n");
    status = ensure_codex_file_auth_backend(home / ".codex");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Read " + config.string() + ": stream did not contain valid UTF-8");
    EXPECT_EQ(read_file(config), "model = \"\xFF\"\n");

    fs::remove(config);
    fs::create_directories(config);
    EXPECT_EQ(error_of(ensure_codex_file_auth_backend(home / ".codex")),
              "Read " + config.string() + ": Is a directory (os error 21)");
}

// The atomic writer replaces a link by the new file: the profile's config
// becomes its own, and the file the link named keeps its text.
TEST(EnsureCodexFileAuthBackend, ReplacesALinkedConfigByAFileOfItsOwn) {
    TempHome home;
    write_file(home / "shared.toml", "model = \"o3\"\n");
    fs::create_directories(home / ".codex-work");
    make_link((home / "shared.toml").string(), home / ".codex-work/config.toml");
    ASSERT_TRUE(ensure_codex_file_auth_backend(home / ".codex-work"));
    EXPECT_FALSE(fs::is_symlink(home / ".codex-work/config.toml"));
    EXPECT_EQ(read_file(home / ".codex-work/config.toml"),
              "model = \"o3\"\ncli_auth_credentials_store = \"file\"\n");
    EXPECT_EQ(read_file(home / "shared.toml"), "model = \"o3\"\n");
}

// Every test starts with an app bundle with an icon at codex_app, so creation can find the app.
struct CodexProfiles : ProfileHome {
    CodexProfiles() { make_app(codex_app, {"codex.icns"}); }

    fs::path data_dir(const std::string& title) const {
        return home / ("Library/Application Support/Codex-" + title);
    }
    fs::path launcher(const std::string& title) const {
        return home / ("Applications/Codex " + title + ".app");
    }
    // A profile "work" with only a Claude Desktop part, made by hand.
    void save_desktop_entry() {
        // Made directly, not through the create function, so merging and deleting are checked
        // against an entry whose desktop part the codex functions did not make.
        RegistryFile registry;
        registry.profiles.push_back(RegistryProfile{.name = "work",
                                                    .type = "desktop",
                                                    .desktop = RegistryDesktop{"/d", "/l", "/a"},
                                                    .code = nullptr,
                                                    .codex = nullptr,
                                                    .created_at = "2024-05-01T12:00:00.123Z"});
        ASSERT_TRUE(save_registry(registry));
    }

    fs::path codex_app = apps / "Codex.app";
    const std::string kFileAuth = "cli_auth_credentials_store = \"file\"\n";
};

TEST_F(CodexProfiles, CreatingAProfileMakesItsFoldersLauncherAndEntry) {
    // The leading space is dropped and the name normalized to my-work. That gives the id
    // profile:my-work and the home .codex-my-work.
    auto created = create_codex_profile(" My Work");
    ASSERT_TRUE(created) << created.error();
    const std::string data = data_dir("My Work").string();
    const std::string app = launcher("My Work").string();
    const fs::path codex_home = home / ".codex-my-work";
    EXPECT_EQ(ordered_json(*created), (ordered_json{{"id", "profile:my-work"},
                                                    {"name", "my-work"},
                                                    {"kind", "profile"},
                                                    {"data_dir", data},
                                                    {"app_path", codex_app.string()},
                                                    {"launcher_path", app},
                                                    {"managed", true},
                                                    {"is_running", false}}));
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(read_file(codex_home / "config.toml"), kFileAuth);
    EXPECT_EQ(bundle_id(app), "com.orvane.my-work");
    // The launcher must hold exactly the script launcher_script builds for this app, data folder
    // and codex home.
    EXPECT_EQ(launcher_script_of(app), *launcher_script(codex_app, data, Path(codex_home)));
    const json entry = registry_json()["profiles"][0];
    EXPECT_EQ(entry["name"], "my-work");
    EXPECT_EQ(entry["type"], "codex");
    EXPECT_TRUE(entry["desktop"].is_null() && entry["code"].is_null());
    EXPECT_EQ(entry["codex"], (json{{"codexAppPath", codex_app.string()},
                                    {"codexHome", codex_home.string()},
                                    {"dataDir", data},
                                    {"launcherPath", app}}));
}

TEST_F(CodexProfiles, CreatingAProfileMergesIntoAnEntryWithoutACodexPart) {
    save_desktop_entry();
    // Creating a profile under a name that has only a desktop part adds the codex part, changes
    // the type to both and keeps the original createdAt.
    ASSERT_TRUE(create_codex_profile("work"));
    const json entry = registry_json()["profiles"][0];
    EXPECT_EQ(entry["type"], "both");
    EXPECT_EQ(entry["createdAt"], "2024-05-01T12:00:00.123Z");
    EXPECT_FALSE(entry["desktop"].is_null() || entry["codex"].is_null());
    // A name that differs only in case counts as the same profile.
    EXPECT_EQ(error_of(create_codex_profile("Work")), "Codex profile \"work\" already exists");
}

TEST_F(CodexProfiles, CreatingAProfileIsRefusedWithTheseTexts) {
    EXPECT_EQ(error_of(create_codex_profile("  ")), "Profile name cannot be empty");
    // When CODEX_HOME names the folder the profile would use, creation is refused.
    home.set_env("CODEX_HOME", (home / ".codex-work").string());
    EXPECT_EQ(error_of(create_codex_profile("work")),
              "Refusing to use the default ~/.codex directory");
    home.set_env("CODEX_HOME", std::nullopt);

    // A broken existing config stops creation after the data folder is made but before the
    // launcher or the registry is written.
    write_file(home / ".codex-work/config.toml", "[broken\n");
    const std::string parse = error_of(create_codex_profile("work"));
    EXPECT_TRUE(parse.starts_with("Parse " + (home / ".codex-work/config.toml").string() + ": "))
        << parse;
    EXPECT_TRUE(fs::is_directory(data_dir("WORK")));
    EXPECT_FALSE(fs::exists(launcher("WORK")));
    EXPECT_FALSE(fs::exists(home / ".config/orvane/profiles.json"));

    fs::remove_all(codex_app);
    EXPECT_EQ(error_of(create_codex_profile("other")),
              "Codex.app was not found in /Applications or ~/Applications");
    // HOME is checked before the app search: with both missing, the HOME error is the one
    // reported.
    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(error_of(create_codex_profile("other")), "HOME is not set");
}

TEST_F(CodexProfiles, LaunchingAProfileForcesFileCredentialsAndOpensCodexOnItsFolders) {
    ASSERT_TRUE(create_codex_profile("work"));
    // Removing the codex home shows that launching makes it again, with the file setting, before
    // calling open.
    fs::remove_all(home / ".codex-work");
    ASSERT_TRUE(launch_codex_install("profile:work"));
    EXPECT_EQ(read_file(home / ".codex-work/config.toml"), kFileAuth);
    EXPECT_EQ(open.calls(), (Calls{{"-n", "-a", codex_app.string(), "--env",
                                    "CODEX_HOME=" + (home / ".codex-work").string(), "--args",
                                    "--user-data-dir=" + data_dir("WORK").string()}}));

    // A config that cannot be parsed stops the launch before open, so the count of calls stays at
    // one.
    write_file(home / ".codex-work/config.toml", "model = = 1\n");
    const std::string parse = error_of(launch_codex_install("profile:work"));
    EXPECT_TRUE(parse.starts_with("Parse ")) << parse;
    EXPECT_EQ(open.calls().size(), 1u);

    EXPECT_EQ(error_of(launch_codex_install("profile:nope")),
              "Codex install not found: profile:nope");
    edit_registry([](RegistryProfile& p) { p.codex.erase("codexAppPath"); });
    EXPECT_EQ(error_of(launch_codex_install("profile:work")), "Codex app path is missing");
}

TEST_F(CodexProfiles, LaunchingAProfileRepairsALauncherWithoutCodexHome) {
    ASSERT_TRUE(create_codex_profile("work"));
    // With codexHome gone from the entry and the launcher removed, launching writes codexHome back
    // and rebuilds the launcher with the home in it.
    edit_registry([](RegistryProfile& p) { p.codex.erase("codexHome"); });
    fs::remove_all(launcher("WORK"));
    ASSERT_TRUE(launch_codex_install("profile:work"));
    EXPECT_EQ(registry_json()["profiles"][0]["codex"]["codexHome"],
              (home / ".codex-work").string());
    EXPECT_EQ(launcher_script_of(launcher("WORK")),
              *launcher_script(codex_app, data_dir("WORK"), Path(home / ".codex-work")));
}

TEST_F(CodexProfiles, LaunchingTheDefaultInstallOpensCodexEvenWithABrokenConfig) {
    fs::create_directories(home / "Library/Application Support/Codex");
    ASSERT_TRUE(launch_codex_install("default"));
    EXPECT_EQ(read_file(home / ".codex/config.toml"), kFileAuth);

    // For the default install, a config that cannot be parsed is left alone and open is still
    // called. Only open's failure is reported, framed with the label.
    write_file(home / ".codex/config.toml", "not toml at all\n");
    open.errors("cannot open\n");
    open.exits(1);
    EXPECT_EQ(error_of(launch_codex_install("default")), "Launch Codex failed: cannot open");
    EXPECT_EQ(read_file(home / ".codex/config.toml"), "not toml at all\n");
    // The default install gets no --env or --args, and both launches reached open.
    EXPECT_EQ(open.calls(),
              (Calls{{"-n", "-a", codex_app.string()}, {"-n", "-a", codex_app.string()}}));
}

TEST_F(CodexProfiles, DeletingKeepsTheFoldersUnlessAskedAndKeepsOtherParts) {
    save_desktop_entry();
    ASSERT_TRUE(create_codex_profile("work"));
    // Without erase, only the launcher and the codex part of the entry go. The desktop part keeps
    // the entry, now typed desktop. With erase, the data folder and codex home also go, and an
    // entry left with no part is removed.
    ASSERT_TRUE(delete_codex_profile("profile:work", false));
    EXPECT_FALSE(fs::exists(launcher("WORK")));
    EXPECT_TRUE(fs::is_directory(data_dir("WORK")));
    EXPECT_TRUE(fs::is_directory(home / ".codex-work"));
    const json entry = registry_json()["profiles"][0];
    EXPECT_EQ(entry["type"], "desktop");
    EXPECT_TRUE(entry["codex"].is_null());

    ASSERT_TRUE(create_codex_profile("solo"));
    ASSERT_TRUE(delete_codex_profile("profile:solo", true));
    EXPECT_FALSE(fs::exists(launcher("SOLO")));
    EXPECT_FALSE(fs::exists(data_dir("SOLO")));
    EXPECT_FALSE(fs::exists(home / ".codex-solo"));
    EXPECT_EQ(registry_json()["profiles"].size(), 1u);
}

TEST_F(CodexProfiles, DeletingIsRefusedWithTheseTextsAndRemovesNothing) {
    ASSERT_TRUE(create_codex_profile("work"));
    // Run after each refusal: the launcher, data folder, codex home and entry must all remain.
    const auto nothing_removed = [&](const std::string& why) {
        EXPECT_TRUE(fs::exists(launcher("WORK"))) << why;
        EXPECT_TRUE(fs::exists(data_dir("WORK"))) << why;
        EXPECT_TRUE(fs::exists(home / ".codex-work")) << why;
        EXPECT_EQ(registry_json()["profiles"].size(), 1u) << why;
    };
    EXPECT_EQ(error_of(delete_codex_profile("profile:gone", true)),
              "Codex profile not found: profile:gone");
    // A process whose arguments name this profile's data folder counts as the profile running.
    ps.prints("  4242 /Applications/Codex.app/Contents/MacOS/Codex --user-data-dir=" +
              data_dir("WORK").string() + "\n");
    EXPECT_EQ(error_of(delete_codex_profile("profile:work", true)),
              "Quit Codex work before deleting it");
    // Cleared, so the later refusals come from the path checks and not from the running check.
    ps.prints("");
    nothing_removed("running");

    fs::create_directories(home / "Documents");
    // Pointing launcherPath or dataDir at another existing folder makes delete refuse rather than
    // remove that folder. Documents must survive.
    edit_registry(
        [&](RegistryProfile& p) { p.codex["launcherPath"] = (home / "Documents").string(); });
    EXPECT_EQ(error_of(delete_codex_profile("profile:work", false)),
              "Codex profile launcher path mismatch — refusing to delete.");
    edit_registry([&](RegistryProfile& p) {
        p.codex["launcherPath"] = launcher("WORK").string();
        p.codex["dataDir"] = (home / "Library").string();
    });
    EXPECT_EQ(error_of(delete_codex_profile("profile:work", true)),
              "Codex profile data dir path mismatch — refusing to delete.");
    nothing_removed("mismatch");
    EXPECT_TRUE(fs::is_directory(home / "Documents"));
}

TEST_F(CodexProfiles, TheDefaultInstallIsErasedOnlyWithItsDataAndWhenNoProfileRemains) {
    const fs::path default_data = home / "Library/Application Support/Codex";
    write_file(default_data / "state.json", "{}");
    write_file(home / ".codex/config.toml", kFileAuth);
    ASSERT_TRUE(create_codex_profile("work"));

    // The default install is refused without erase, and also with erase while any codex profile
    // exists, because they share ~/.codex.
    EXPECT_EQ(error_of(delete_codex_profile("default", false)),
              "The default Codex install has nothing to remove but its data — enable 'erase data' "
              "to delete it.");
    EXPECT_EQ(error_of(delete_codex_profile("default", true)),
              "~/.codex is shared by all Codex profiles — delete the other Codex profiles before "
              "erasing the default.");
    EXPECT_TRUE(fs::exists(default_data / "state.json"));
    EXPECT_TRUE(fs::exists(home / ".codex/config.toml"));

    ASSERT_TRUE(delete_codex_profile("profile:work", false));
    // A CODEX_HOME that no delete may remove stops the erase before the data goes.
    home.set_env("CODEX_HOME", (home / "Documents").string());
    fs::create_directories(home / "Documents");
    // This refusal comes before the default data is touched, as the state file check shows.
    EXPECT_EQ(error_of(delete_codex_profile("default", true)),
              "Refusing to delete " + (home / "Documents").string() +
                  " — too shallow under the home directory.");
    EXPECT_TRUE(fs::exists(default_data / "state.json"));
    home.set_env("CODEX_HOME", std::nullopt);

    const std::string registry_before = read_file(home / ".config/orvane/profiles.json");
    // Erasing the default removes its data folder and ~/.codex and leaves the registry file
    // unchanged.
    ASSERT_TRUE(delete_codex_profile("default", true));
    EXPECT_FALSE(fs::exists(default_data));
    EXPECT_FALSE(fs::exists(home / ".codex"));
    EXPECT_EQ(read_file(home / ".config/orvane/profiles.json"), registry_before);
}

}  // namespace
}  // namespace tandrel::profiles
