/*
 * Checks the macOS launcher builder: single-quote shell escaping, the bundle identifier made from
 * a profile name, the AppleScript line that runs open -n -a with the data folder and an optional
 * home path, and compile_launcher_app driving osacompile, PlistBuddy, xattr and touch inside a
 * sandboxed home. The CompileLauncher and HealCodexLauncher fixtures build an app bundle in that
 * home, then swap single tools with use_tool so each step's calls can be recorded or made to fail.
 * Failure cases compare exact error text and check that the temp folder under TMPDIR is left
 * empty. The healing tests save a registry entry first, because what it holds decides whether
 * heal_codex_launcher rebuilds anything.
 */
#include "profiles/launchers.hpp"

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/standin_wait.hpp"
#include "profiles/profile_fixture.hpp"
#include "profiles/registry.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using testing::FakeTool;
using testing::make_link;
using testing::make_recording_bundle;
using testing::ProfileHome;
using testing::read_file;
using testing::wait_for_report;
using testing::write_file;
using Calls = std::vector<std::vector<std::string>>;

// Each pair is an input and its expected output; o'neil shows the pattern: close the quote, add an
// escaped quote, reopen, so one quote becomes four characters. Double quotes, backslashes, $ and
// backticks pass through unchanged because inside single quotes the shell reads them literally.
TEST(ShellQuoteSingle, TurnsEachSingleQuoteIntoFourCharactersAndNothingElse) {
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"/Users/a/Library/Application Support/Claude-WORK",
         "/Users/a/Library/Application Support/Claude-WORK"},
        {"/Users/o'neil/x", "/Users/o'\\''neil/x"},
        {"''", "'\\'''\\''"},
        {"say \"hi\" \\ $HOME `x`", "say \"hi\" \\ $HOME `x`"},
        {"bad\xFFname", "bad\xEF\xBF\xBDname"},
        {"", ""},
    };
    // Streaming the input names the failing case in the gtest message.
    for (const auto& c : cases) EXPECT_EQ(shell_quote_single(c.text), c.quoted) << c.text;
}

// Surrounding spaces are dropped and the rest is lowercased with inner spaces turned into hyphens
// under a fixed prefix; a name with no usable character, like "!!!", falls back to "profile".
TEST(LauncherBundleIdentifier, IsTheSanitizedNameOrProfile) {
    EXPECT_EQ(launcher_bundle_identifier("  My Work "), "com.orvane.my-work");
    EXPECT_EQ(launcher_bundle_identifier("work"), "com.orvane.work");
    EXPECT_EQ(launcher_bundle_identifier("!!!"), "com.orvane.profile");
}

// Without a home path the command is open -n -a app --args --user-data-dir=...; with one, an --env
// assignment comes before --args. Output goes to /dev/null and the command is backgrounded with &.
TEST(LauncherScript, IsOneShellCommandLineInsideAnAppleScriptString) {
    EXPECT_EQ(*launcher_script("/Applications/Claude.app",
                               "/Users/a/Library/Application Support/Claude-WORK", std::nullopt),
              "do shell script \"open -n -a '/Applications/Claude.app' --args "
              "--user-data-dir='/Users/a/Library/Application Support/Claude-WORK' > /dev/null "
              "2>&1 &\"");
    EXPECT_EQ(*launcher_script("/Applications/Codex.app",
                               "/Users/a/Library/Application Support/Codex-WORK",
                               Path("/Users/a/.codex-work")),
              "do shell script \"open -n -a '/Applications/Codex.app' --env "
              "CODEX_HOME='/Users/a/.codex-work' --args --user-data-dir='/Users/a/Library/"
              "Application Support/Codex-WORK' > /dev/null 2>&1 &\"");
}

// Worked through: o'neil becomes o'\''neil for the shell, then the backslash doubles for
// AppleScript, giving o'\\''neil, while each double quote in the data and home paths becomes \".
TEST(LauncherScript, EscapesQuotesForTheShellAndThenForAppleScript) {
    // The shell escape of ' is '\'' and its backslash, like any backslash or
    // double quote, is escaped again for the AppleScript string.
    EXPECT_EQ(*launcher_script("/A/o'neil.app", "/d/\"x\"\\y", Path("/h/a\"b")),
              "do shell script \"open -n -a '/A/o'\\\\''neil.app' --env CODEX_HOME='/h/a\\\"b' "
              "--args --user-data-dir='/d/\\\"x\\\"\\\\y' > /dev/null 2>&1 &\"");
}

// Each of the four bad strings is tried in each of the three path slots, and every placement must
// fail with one message that quotes the offending path.
TEST(LauncherScript, RefusesAPathWithAControlCharacter) {
    for (const std::string bad :
         {"/d/line\nbreak", "/d/tab\there", "/d/del\x7F", "/d/c1\xC2\x85"}) {
        // where picks the one path that carries the bad string; the other two stay valid, so the
        // refusal can only come from that one.
        for (int where = 0; where < 3; ++where) {
            const Path app = where == 0 ? Path(bad) : Path("/A/Codex.app");
            const Path data = where == 1 ? Path(bad) : Path("/d");
            const Path codex_home = where == 2 ? Path(bad) : Path("/h");
            const auto script = launcher_script(app, data, codex_home);
            // ASSERT rather than EXPECT because error() is read next and only has meaning on
            // failure.
            ASSERT_FALSE(script) << bad << where;
            EXPECT_EQ(script.error(),
                      "Refusing to build a launcher for a path with a control character: " + bad);
        }
    }
}

// Fixture with an app bundle holding two .icns files that differ in letter case, a launcher path
// in the home's Applications folder and a data folder; compile() always uses the profile name
// "work".
struct CompileLauncher : ProfileHome {
    CompileLauncher()
        : claude_app(apps / "Claude.app"),
          launcher(home / "Applications/Claude WORK.app"),
          data_dir(home / "Library/Application Support/Claude-WORK") {
        make_app(claude_app, {"AppIcon.ICNS", "Other.icns"});
    }
    // The default means no home path, so the script gets no --env part.
    Status compile(const std::optional<Path>& codex_home = std::nullopt) {
        return compile_launcher_app("work", data_dir, launcher, claude_app, codex_home);
    }
    // Each compile works in its own folder under TMPDIR, which ProfileHome points at home/tmp; an
    // empty folder afterward shows that folder was removed.
    bool temp_folder_is_empty() const { return fs::is_empty(home / "tmp"); }

    fs::path claude_app;
    fs::path launcher;
    fs::path data_dir;
};

TEST_F(CompileLauncher, BuildsTheBundleWithItsIdentifierScriptAndTheAppsIcon) {
    // The streamed compile() runs only when the assertion fails, building once more to fetch its
    // error text.
    ASSERT_TRUE(compile()) << compile().error();
    EXPECT_EQ(bundle_id(launcher), "com.orvane.work");
    EXPECT_EQ(launcher_script_of(launcher), *launcher_script(claude_app, data_dir, std::nullopt));
    const std::string icon = read_file(launcher / "Contents/Resources/applet.icns");
    // Either icon may end up as applet.icns, so the check accepts both.
    EXPECT_TRUE(icon == "icon of AppIcon.ICNS" || icon == "icon of Other.icns") << icon;
    EXPECT_TRUE(temp_folder_is_empty());
}

// Recording tools show the exact argv of each step: set the identifier in Info.plist, delete the
// quarantine attribute recursively, then touch the bundle.
TEST_F(CompileLauncher, RunsTheToolsWithTheseArguments) {
    FakeTool buddy(tools_dir, "PlistBuddy"), xattr(tools_dir, "xattr"), touch(tools_dir, "touch");
    use_tool(&platform::SystemTools::plist_buddy, buddy.path());
    use_tool(&platform::SystemTools::xattr, xattr.path());
    use_tool(&platform::SystemTools::touch, touch.path());
    const std::string plist = (launcher / "Contents/Info.plist").string();

    ASSERT_TRUE(compile());
    EXPECT_EQ(buddy.calls(), (Calls{{"-c", "Set :CFBundleIdentifier com.orvane.work", plist}}));
    EXPECT_EQ(xattr.calls(), (Calls{{"-dr", "com.apple.quarantine", launcher.string()}}));
    EXPECT_EQ(touch.calls(), (Calls{{launcher.string()}}));

    // A plist without the key: Set fails, Add follows, and neither stops the build.
    buddy.exits(1);
    xattr.exits(1);
    touch.exits(1);
    ASSERT_TRUE(compile());
    // Calls pile up across both compiles: one Set from the first, then the failing Set and the Add
    // it triggers from the second.
    EXPECT_EQ(buddy.calls(),
              (Calls{{"-c", "Set :CFBundleIdentifier com.orvane.work", plist},
                     {"-c", "Set :CFBundleIdentifier com.orvane.work", plist},
                     {"-c", "Add :CFBundleIdentifier string com.orvane.work", plist}}));
}

TEST_F(CompileLauncher, AddsTheIdentifierToAPlistWithoutOne) {
    // osacompile here writes a plist without CFBundleIdentifier.
    const fs::path fake = tools_dir / "osacompile-bare";
    // The script takes the output bundle as $2, matching osacompile -o <bundle> <script>, and
    // writes a plist with an empty dict, so only the Add path can put the key in.
    write_file(fake,
               "#!/bin/sh\nmkdir -p \"$2/Contents/Resources\"\n"
               "printf '<plist version=\"1.0\">\\n<dict>\\n</dict>\\n</plist>\\n' > "
               "\"$2/Contents/Info.plist\"\n");
    // Without execute permission the script could not be run as a tool.
    fs::permissions(fake, fs::perms::owner_all);
    use_tool(&platform::SystemTools::osacompile, fake);
    ASSERT_TRUE(compile());
    EXPECT_EQ(bundle_id(launcher), "com.orvane.work");
}

// Neither icon.png nor a file named just icns has the .icns extension, so the applet keeps the
// icon osacompile made, and touch is never called.
TEST_F(CompileLauncher, KeepsTheCompiledIconWithoutAnIcnsInTheApp) {
    FakeTool touch(tools_dir, "touch");
    use_tool(&platform::SystemTools::touch, touch.path());
    fs::remove_all(claude_app);
    make_app(claude_app, {"icon.png", "icns"});
    ASSERT_TRUE(compile());
    // make_app fills every icon with "icon of ...", so any other prefix means nothing was copied.
    EXPECT_NE(read_file(launcher / "Contents/Resources/applet.icns").substr(0, 4), "icon");
    EXPECT_TRUE(touch.calls().empty());
}

// Old contents must vanish, and a link at the launcher path is removed as a link: the folder it
// pointed to keeps its file.
TEST_F(CompileLauncher, ReplacesWhateverStoodAtTheLauncherPathWithoutFollowingALink) {
    write_file(launcher / "Contents/stale", "old");
    ASSERT_TRUE(compile());
    EXPECT_FALSE(fs::exists(launcher / "Contents/stale"));

    const fs::path elsewhere = home / "Keep.app";
    write_file(elsewhere / "Contents/keep", "mine");
    fs::remove_all(launcher);
    make_link(elsewhere.string(), launcher);
    ASSERT_TRUE(compile());
    EXPECT_FALSE(fs::is_symlink(launcher));
    EXPECT_EQ(read_file(elsewhere / "Contents/keep"), "mine");
}

// osacompile prints an error padded with spaces and a newline, then exits 1; the reported message
// is that text trimmed, after a fixed prefix.
TEST_F(CompileLauncher, ReportsAFailedCompileAfterRemovingTheOldLauncherAndTheTempFolder) {
    FakeTool osacompile(tools_dir, "osacompile");
    osacompile.errors("  syntax error: A unknown token can't go here.\n");
    osacompile.exits(1);
    use_tool(&platform::SystemTools::osacompile, osacompile.path());
    write_file(launcher / "Contents/stale", "old");

    const Status status = compile();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(),
              "Compile launcher app failed: syntax error: A unknown token can't go here.");
    // The stale launcher is gone as well, so a failed build leaves nothing at the launcher path.
    EXPECT_FALSE(fs::exists(launcher));
    EXPECT_TRUE(temp_folder_is_empty());
    // The script went through a folder of its own, named uniquely.
    ASSERT_EQ(osacompile.calls().size(), 1u);
    const Calls calls = osacompile.calls();
    // The argv is -o, the launcher, then the script file.
    EXPECT_EQ(calls[0][0], "-o");
    EXPECT_EQ(calls[0][1], launcher.string());
    const Path script(calls[0][2]);
    EXPECT_EQ(paths::name(script), "launcher.applescript");
    const std::string folder = *paths::name(*paths::parent(script));
    // The folder name is a fixed prefix plus more than seven further characters.
    EXPECT_TRUE(folder.starts_with("orvane-") && folder.size() > 14) << folder;
    EXPECT_TRUE(paths::equal(*paths::parent(*paths::parent(script)), home / "tmp"));
}

TEST_F(CompileLauncher, StopsAtTheFirstFatalStep) {
    // A regular file where the Applications folder belongs makes creating the launcher's parent
    // fail with error 20.
    write_file(home / "Applications", "a file, not a folder");
    Status status = compile();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Create app parent directory: Not a directory (os error 20)");
    EXPECT_TRUE(temp_folder_is_empty());

    // With TMPDIR also under that file, the temp-folder error is reported instead, so the temp
    // folder is made before the parent folder and the first failing step ends the build.
    home.set_env("TMPDIR", (home / "Applications/tmp").string());
    status = compile();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Create temp directory: Not a directory (os error 20)");
}

// The whole road: the compiled applet runs its command, whose `open` is the
// stand-in, which starts the real app on the profile's folders.
TEST_F(CompileLauncher, ALauncherOpensTheRealAppOnTheProfilesFolders) {
    const fs::path codex_app = apps / "Codex.app";
    // The recording bundle writes the arguments and environment it starts with to home/report,
    // which wait_for_report reads back.
    make_recording_bundle(codex_app, home / "report", "Codex");
    // A quote, double quotes, a backslash and $HOME in the folder name test both escaping layers
    // on a real run.
    const fs::path odd_data = home / "Library/Application Support/Codex-O'Neil \"Q\" \\ $HOME";
    const fs::path codex_home = home / ".codex-o-neil";
    const fs::path codex_launcher = home / "Applications/Codex O Neil.app";
    ASSERT_TRUE(compile_launcher_app("o'neil", odd_data, codex_launcher, codex_app, codex_home));
    EXPECT_EQ(bundle_id(codex_launcher), "com.orvane.o-neil");

    auto opened = platform::run_process({platform::default_system_tools().open,
                                         {codex_launcher.string()},
                                         std::chrono::seconds(30)});
    ASSERT_TRUE(opened && opened->succeeded()) << (opened ? opened->err : opened.error());
    // The data folder must arrive exactly as given, $HOME unexpanded, and the home path through
    // the --env assignment.
    EXPECT_EQ(wait_for_report(home / "report"),
              "--user-data-dir=" + odd_data.string() +
                  "\nREPORT_VAR=\nCODEX_HOME=" + codex_home.string() + "\nEND\n");
}

// Fixture with a managed, not running install named work whose launcher sits in the home's
// Applications folder; save_entry writes a one-profile registry whose codex object each test
// chooses.
struct HealCodexLauncher : ProfileHome {
    HealCodexLauncher() {
        make_app(codex_app);
        install = CodexInstall{
            .id = "profile:work",
            .name = "work",
            .kind = "profile",
            .data_dir = (home / "Library/Application Support/Codex-WORK").string(),
            .app_path = codex_app.string(),
            .launcher_path = launcher.string(),
            .managed = true,
            .is_running = false,
        };
    }
    void save_entry(nlohmann::json codex) {
        RegistryFile registry;
        registry.profiles.push_back(RegistryProfile{.name = "work",
                                                    .type = "codex",
                                                    .desktop = std::nullopt,
                                                    .code = nullptr,
                                                    .codex = std::move(codex),
                                                    .created_at = "2024-05-01T12:00:00.123Z"});
        ASSERT_TRUE(save_registry(registry));
    }

    fs::path codex_app = apps / "Codex.app";
    fs::path launcher = home / "Applications/Codex WORK.app";
    fs::path codex_home = home / ".codex-work";
    CodexInstall install;
};

// The entry has no codexHome, so the first heal rebuilds the launcher with the home path and
// stores codexHome beside the old keys; the second heal calls osacompile zero times because
// codexHome is now stored.
TEST_F(HealCodexLauncher, RebuildsALauncherWithoutCodexHomeOnceAndRecordsTheHome) {
    save_entry({{"dataDir", install.data_dir}, {"launcherPath", launcher.string()}});
    heal_codex_launcher(install, codex_home);
    EXPECT_EQ(launcher_script_of(launcher),
              *launcher_script(codex_app, install.data_dir, Path(codex_home)));
    EXPECT_EQ(registry_json()["profiles"][0]["codex"],
              (nlohmann::json{{"codexHome", codex_home.string()},
                              {"dataDir", install.data_dir},
                              {"launcherPath", launcher.string()}}));

    FakeTool osacompile(tools_dir, "osacompile");
    use_tool(&platform::SystemTools::osacompile, osacompile.path());
    heal_codex_launcher(install, codex_home);
    EXPECT_TRUE(osacompile.calls().empty());
}

TEST_F(HealCodexLauncher, LeavesEverythingAloneWhenThereIsNothingToRepair) {
    FakeTool osacompile(tools_dir, "osacompile");
    use_tool(&platform::SystemTools::osacompile, osacompile.path());
    // Each case below sets up one reason to skip, and osacompile must never have been called.
    const auto unchanged = [&](const char* why) { EXPECT_TRUE(osacompile.calls().empty()) << why; };

    heal_codex_launcher(install, codex_home);
    unchanged("no registry entry");

    // A stored codexHome is enough to skip even when it differs from the home passed in, and the
    // registry file stays byte for byte the same.
    save_entry({{"codexHome", "/elsewhere"}, {"dataDir", install.data_dir}});
    const std::string before = read_file(home / ".config/orvane/profiles.json");
    heal_codex_launcher(install, codex_home);
    unchanged("codexHome already stored");
    EXPECT_EQ(read_file(home / ".config/orvane/profiles.json"), before);

    save_entry({{"dataDir", install.data_dir}});
    // Without an app path there is nothing to compile against.
    CodexInstall no_app = install;
    no_app.app_path.reset();
    heal_codex_launcher(no_app, codex_home);
    unchanged("no app path");

    // A rebuild removes what stands at the launcher path: only the launcher
    // the name implies is ever rebuilt.
    CodexInstall elsewhere = install;
    elsewhere.launcher_path = (home / "Documents").string();
    write_file(home / "Documents/thesis.txt", "years of work");
    heal_codex_launcher(elsewhere, codex_home);
    unchanged("launcher path not the profile's");
    // The unrelated folder and its file survive because a launcher path that isn't the profile's
    // is never rebuilt.
    EXPECT_EQ(read_file(home / "Documents/thesis.txt"), "years of work");
}

}  // namespace
}  // namespace tandrel::profiles
