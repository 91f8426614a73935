/*
 * Tests how install paths are built from HOME, CODEX_HOME and a profile name, and how the Claude
 * and Codex apps are found on disk. The path routines fail with "HOME is not set" when HOME is
 * missing. AppsFixture points TANDREL_APPS_ROOT at a folder inside the temporary home, which the
 * lookups treat as the system applications folder; home/Applications is the user's own. It also
 * swaps in a fake mdfind through a ScopedSystemTools. The Codex lookup checks fixed bundle paths
 * first and only then runs the Spotlight query, keeping only hits that pass its checks.
 */
#include "profiles/install_locations.hpp"

#include <gtest/gtest.h>

#include "platform/fake_tool.hpp"
#include "platform/system_tools.hpp"
#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using testing::FakeTool;
using testing::make_link;
using testing::TempHome;
using testing::write_file;

// Each path is HOME joined with a fixed suffix. The table checks the name transform: "work",
// "my-work" and "My Work" give the title-cased "WORK" or "My Work" in the Claude and Codex folder
// and launcher names, but a lowercase, hyphenated ".codex-" home.
TEST(InstallLocations, FormsEveryFolderFromHomeAndTheProfileName) {
    TempHome home;
    home.set_env("HOME", "/Users/a");
    EXPECT_EQ(default_desktop_data_dir()->native(), "/Users/a/Library/Application Support/Claude");
    EXPECT_EQ(default_code_config_dir()->native(), "/Users/a/.claude");
    EXPECT_EQ(claude_code_config_path()->native(), "/Users/a/.claude.json");
    EXPECT_EQ(default_codex_desktop_data_dir()->native(),
              "/Users/a/Library/Application Support/Codex");
    EXPECT_EQ(codex_home_dir()->native(), "/Users/a/.codex");

    const struct {
        const char* name;
        const char* data_dir;
        const char* launcher;
        const char* codex_data_dir;
        const char* codex_launcher;
        const char* codex_home;
    } cases[] = {
        {"work", "Claude-WORK", "Claude WORK.app", "Codex-WORK", "Codex WORK.app", ".codex-work"},
        {"my-work", "Claude-My Work", "Claude My Work.app", "Codex-My Work", "Codex My Work.app",
         ".codex-my-work"},
        // The Title routines title-case what they get; the Codex home sanitizes it.
        {"My Work", "Claude-My Work", "Claude My Work.app", "Codex-My Work", "Codex My Work.app",
         ".codex-my-work"},
    };
    // Shared prefix for the Claude and Codex data folders; launchers go under HOME/Applications
    // instead.
    const std::string support = "/Users/a/Library/Application Support/";
    for (const auto& c : cases) {
        EXPECT_EQ(default_data_dir_for(c.name)->native(), support + c.data_dir);
        EXPECT_EQ(default_app_path_for(c.name)->native(),
                  std::string("/Users/a/Applications/") + c.launcher);
        EXPECT_EQ(codex_data_dir_for(c.name)->native(), support + c.codex_data_dir);
        EXPECT_EQ(codex_launcher_path_for(c.name)->native(),
                  std::string("/Users/a/Applications/") + c.codex_launcher);
        EXPECT_EQ(codex_home_dir_for(c.name)->native(), std::string("/Users/a/") + c.codex_home);
    }
}

// Every routine, the two app lookups included, reports the same error text rather than building a
// path from an empty HOME.
TEST(InstallLocations, FailOnlyWithoutHome) {
    TempHome home;
    home.set_env("HOME", std::nullopt);
    for (const auto& routine :
         {default_desktop_data_dir, default_code_config_dir, claude_code_config_path,
          default_codex_desktop_data_dir, codex_home_dir})
        EXPECT_EQ(routine().error(), "HOME is not set");
    for (const auto& routine : {default_data_dir_for, default_app_path_for, codex_data_dir_for,
                                codex_launcher_path_for, codex_home_dir_for})
        EXPECT_EQ(routine("work").error(), "HOME is not set");
    EXPECT_EQ(find_claude_app().error(), "HOME is not set");
    EXPECT_EQ(find_codex_app().error(), "HOME is not set");
}

// CODEX_HOME is used byte for byte, with no tilde expansion or trimming of spaces. An empty value,
// or one holding a byte that is not valid UTF-8, falls back to HOME/.codex.
TEST(CodexHomeDir, TakesCodexHomeUnchangedWhenItIsUsable) {
    TempHome home;
    home.set_env("HOME", std::nullopt);
    home.set_env("CODEX_HOME", "/tmp/cx");
    EXPECT_EQ(codex_home_dir()->native(), "/tmp/cx");  // HOME is not needed
    home.set_env("HOME", "/Users/a");
    home.set_env("CODEX_HOME", "~/cx");
    EXPECT_EQ(codex_home_dir()->native(), "~/cx");
    home.set_env("CODEX_HOME", " /x ");
    EXPECT_EQ(codex_home_dir()->native(), " /x ");
    home.set_env("CODEX_HOME", "");
    EXPECT_EQ(codex_home_dir()->native(), "/Users/a/.codex");
    home.set_env("CODEX_HOME", "/bad\xFF");
    EXPECT_EQ(codex_home_dir()->native(), "/Users/a/.codex");
}

// A home with an applications folder of its own standing in for /Applications.
struct AppsFixture : ::testing::Test {
    // apps stands for the system applications folder through TANDREL_APPS_ROOT, and user_apps is
    // the home's Applications folder. mdfind is a fake tool whose output and exit status each test
    // sets.
    AppsFixture()
        : apps(home / "System Apps"),
          user_apps(home / "Applications"),
          mdfind(home / "tools", "mdfind") {
        home.set_env("TANDREL_APPS_ROOT", apps.string());
        fs::create_directories(apps);
        platform::SystemTools tools = platform::default_system_tools();
        tools.mdfind = mdfind.path();
        // Held in an optional so a test can reset() it and go back to the default tools.
        fake_tools.emplace(tools);
    }
    // An empty directory with a Contents folder, enough for the lookups to take it as an app.
    static void make_app(const fs::path& p) { fs::create_directories(p / "Contents"); }

    TempHome home;
    fs::path apps;
    fs::path user_apps;
    FakeTool mdfind;
    std::optional<platform::ScopedSystemTools> fake_tools;
};

using FindClaudeApp = AppsFixture;

// With nothing present the lookup gives nullopt, not an error. A dangling link in apps is passed
// over, so the plain file in user_apps wins. Once the link's target exists, apps takes priority.
TEST_F(FindClaudeApp, PrefersTheApplicationsFolderThenTheUsersOwn) {
    EXPECT_EQ(*find_claude_app(), std::nullopt);
    make_link((home / "gone").string(), apps / "Claude.app");  // dangling: not there
    write_file(user_apps / "Claude.app", "");                  // any kind of item counts
    EXPECT_EQ(find_claude_app()->value().native(), (user_apps / "Claude.app").native());
    make_app(home / "gone");
    EXPECT_EQ(find_claude_app()->value().native(), (apps / "Claude.app").native());
}

using FindCodexApp = AppsFixture;

// Each bundle added outranks those before it, so the order, best first, is apps/Codex.app,
// user_apps/Codex.app, apps/ChatGPT.app, user_apps/ChatGPT.app. When any of them exists, Spotlight
// is never asked.
TEST_F(FindCodexApp, TriesTheFourFixedPlacesBeforeSpotlight) {
    make_app(user_apps / "ChatGPT.app");
    EXPECT_EQ(find_codex_app()->value().native(), (user_apps / "ChatGPT.app").native());
    make_app(apps / "ChatGPT.app");
    EXPECT_EQ(find_codex_app()->value().native(), (apps / "ChatGPT.app").native());
    make_app(user_apps / "Codex.app");
    EXPECT_EQ(find_codex_app()->value().native(), (user_apps / "Codex.app").native());
    make_app(apps / "Codex.app");
    EXPECT_EQ(find_codex_app()->value().native(), (apps / "Codex.app").native());
    EXPECT_TRUE(mdfind.calls().empty());
}

TEST_F(FindCodexApp, AsksSpotlightForTheThreeBundleIdentifiers) {
    make_app(apps / "OpenAI/Codex.app");
    // Spaces around a hit are trimmed, and the first usable line is taken even though another
    // follows.
    mdfind.prints("  " + (apps / "OpenAI/Codex.app").string() + " \n" + apps.string() +
                  "/Other.app\n");
    EXPECT_EQ(find_codex_app()->value().native(), (apps / "OpenAI/Codex.app").native());
    // One mdfind run, with a single query argument joining the three identifiers with ||.
    EXPECT_EQ(mdfind.calls(), (std::vector<std::vector<std::string>>{
                                  {"kMDItemCFBundleIdentifier == 'com.openai.codex' || "
                                   "kMDItemCFBundleIdentifier == 'com.openai.chat' || "
                                   "kMDItemCFBundleIdentifier == 'com.openai.chatgpt'"}}));
}

// The blank line, the missing path, the ".APP" bundle, the bundle named only ".app" and the
// ".app.bak" folder are all passed over. The last line, with no trailing newline, is taken.
TEST_F(FindCodexApp, TakesTheFirstSpotlightHitThatIsAnExistingApp) {
    make_app(apps / "a/Codex.APP");
    make_app(apps / "a/.app");
    make_app(apps / "a/Codex.app.bak");
    make_app(user_apps / "b/ChatGPT.app");
    mdfind.prints("\n" + (apps / "missing/Codex.app").string() + "\n" +
                  (apps / "a/Codex.APP").string() + "\r\n" + (apps / "a/.app").string() + "\n" +
                  (apps / "a/Codex.app.bak").string() + "\n" +
                  (user_apps / "b/ChatGPT.app").string());
    mdfind.errors("some warning");
    // Output on stderr and a failing exit status still let the printed hits be used.
    mdfind.exits(1);  // the status does not matter
    EXPECT_EQ(find_codex_app()->value().native(), (user_apps / "b/ChatGPT.app").native());

    mdfind.prints((apps / "missing/Codex.app").string() + "\n");
    // When no hit qualifies, the result is nullopt rather than an error.
    EXPECT_EQ(*find_codex_app(), std::nullopt);
}

// A launcher starts whatever app is found: a hit on a mounted volume, in
// Downloads, or linked out of an applications folder is not taken.
TEST_F(FindCodexApp, TakesSpotlightHitsOnlyInsideTheApplicationsFolders) {
    make_app(home / "Volumes/x/Codex.app");
    make_app(home / "Downloads/ChatGPT.app");
    make_link((home / "Downloads/ChatGPT.app").string(), user_apps / "Linked.app");
    make_app(user_apps / "Tools/Codex.app");
    make_app(home / "x/Codex.app");
    // Each hit is rejected: one lies outside both folders, one is a link in user_apps whose target
    // is in Downloads, and one climbs out of apps through "..". An existing bundle deeper inside
    // user_apps is accepted.
    mdfind.prints((home / "Volumes/x/Codex.app").string() + "\n" +
                  (home / "Downloads/ChatGPT.app").string() + "\n" +
                  (user_apps / "Linked.app").string() + "\n" + (apps / "../x/Codex.app").string() +
                  "\n");
    EXPECT_EQ(*find_codex_app(), std::nullopt);
    mdfind.prints((home / "Volumes/x/Codex.app").string() + "\n" +
                  (user_apps / "Tools/Codex.app").string() + "\n");
    EXPECT_EQ(find_codex_app()->value().native(), (user_apps / "Tools/Codex.app").native());
}

TEST_F(FindCodexApp, FindsNothingWhenSpotlightCannotRun) {
    platform::SystemTools tools = platform::default_system_tools();
    tools.mdfind = home / "no-such-mdfind";
    // Nested over the fixture's fake, so mdfind now names a file that does not exist.
    const platform::ScopedSystemTools missing(tools);
    // A Spotlight run that cannot start gives no app instead of an error.
    EXPECT_EQ(*find_codex_app(), std::nullopt);
}

// The stand-in of libexec/ answers the same query from the bundles it sees.
TEST_F(FindCodexApp, FindsABundleByItsIdentifierThroughTheStandIn) {
    // Dropping the fake puts the default mdfind back, so the lookup reads each bundle's
    // Info.plist.
    fake_tools.reset();
    const auto bundle = [&](const fs::path& p, const std::string& id) {
        write_file(p / "Contents/Info.plist",
                   "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
                   "\t<key>CFBundleName</key>\n\t<string>x</string>\n"
                   "\t<key>CFBundleIdentifier</key>\n\t<string>" +
                       id + "</string>\n</dict>\n</plist>\n");
    };
    bundle(apps / "Notes.app", "com.example.notes");
    // A bundle whose identifier is not one of the three is not found.
    EXPECT_EQ(*find_codex_app(), std::nullopt);
    bundle(apps / "OpenAI/ChatGPT Beta.app", "com.openai.chat");
    // Found inside a subfolder of apps, even under a name that is not one of the fixed ones.
    EXPECT_EQ(find_codex_app()->value().native(), (apps / "OpenAI/ChatGPT Beta.app").native());
}

}  // namespace
}  // namespace tandrel::profiles
