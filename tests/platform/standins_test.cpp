// The stand-ins for the macOS tools, run as the core runs them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/standin_wait.hpp"
#include "platform/system_tools.hpp"
#include "support/temp_home.hpp"

#if !defined(__APPLE__)

namespace tandrel::platform {
namespace {

namespace fs = std::filesystem;
using testing::make_recording_bundle;
using testing::read_file;
using testing::TempHome;
using testing::wait_for_report;
using testing::write_file;

ProcessOutcome run(const Path& tool, std::vector<std::string> args) {
    auto outcome = run_process({tool, std::move(args), std::chrono::seconds(30)});
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? *outcome : ProcessOutcome{};
}

// A nested dict holds the same key as the top level. Set and Add must touch only the top-level
// entry, and the expected texts below show the nested "inner" staying as it was.
const std::string kPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>CFBundleIdentifier</key>\n\t<string>com.apple.ScriptEditor.id.x</string>\n"
    "\t<key>Nested</key>\n\t<dict>\n\t\t<key>CFBundleIdentifier</key>\n\t\t<string>inner</string>\n"
    "\t</dict>\n\t<key>Flag</key>\n\t<true/>\n</dict>\n</plist>\n";

TEST(OsacompileStandIn, LaysOutAnAppletBundleThatRunsTheScriptsShellCommand) {
    TempHome home;
    const fs::path script = home / "launcher.applescript";
    // The command writes a file whose name needs both AppleScript escapes.
    const std::string command = "printf '%s' \"ran \\\\ here\" > '" + (home / "out").string() + "'";
    // Escapes for an AppleScript string: a backslash goes in front of each backslash and each
    // double quote, so the command text reaches the applet's shell as written.
    std::string escaped;
    for (const char c : command) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    write_file(script, "do shell script \"" + escaped + "\"");
    const fs::path app = home / "Apps/Claude Work.app";

    // Called the way the core calls the tool: -o with the bundle path, then the script path.
    const auto outcome =
        run(default_system_tools().osacompile, {"-o", app.string(), script.string()});
    ASSERT_TRUE(outcome.succeeded()) << outcome.err;

    const std::string plist = read_file(app / "Contents/Info.plist");
    EXPECT_NE(plist.find("<key>CFBundleExecutable</key>\n\t<string>applet</string>"),
              std::string::npos);
    EXPECT_NE(plist.find("<key>CFBundleIdentifier</key>"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(app / "Contents/Resources/applet.icns"));
    EXPECT_EQ(read_file(app / "Contents/Resources/Scripts/main.applescript"), read_file(script));
    // The applet program must be executable by this user, because the next step runs it directly.
    EXPECT_EQ(::access((app / "Contents/MacOS/applet").c_str(), X_OK), 0);

    const auto applet = run(app / "Contents/MacOS/applet", {});
    ASSERT_TRUE(applet.succeeded()) << applet.err;
    // Inside double quotes the shell turns the doubled backslash into one, so the file holds a
    // single backslash.
    EXPECT_EQ(read_file(home / "out"), "ran \\ here");
}

// Each case must be refused with status 1, a message on standard error and nothing left at the
// output path. The cases are: a command other than do shell script, a joined string, an unknown
// escape, and an output name that does not end in .app.
TEST(OsacompileStandIn, RefusesWhatItCannotCompile) {
    TempHome home;
    const struct {
        std::string script;
        std::string output;
    } cases[] = {
        {"display dialog \"hi\"", "X.app"},
        {"do shell script \"a\" & \"b\"", "X.app"},
        {"do shell script \"unknown \\q escape\"", "X.app"},
        {"do shell script \"fine\"", "X.scpt"},
    };
    for (const auto& c : cases) {
        write_file(home / "s.applescript", c.script);
        const auto outcome =
            run(default_system_tools().osacompile,
                {"-o", (home / c.output).string(), (home / "s.applescript").string()});
        EXPECT_EQ(outcome.status, 1) << c.script;
        EXPECT_NE(outcome.err, "") << c.script;
        EXPECT_FALSE(fs::exists(home / c.output)) << c.script;
    }
}

TEST(PlistBuddyStandIn, SetsAnExistingTopLevelStringAndRefusesAnAbsentOne) {
    TempHome home;
    const fs::path plist = home / "Info.plist";
    write_file(plist, kPlist);
    const Path tool = default_system_tools().plist_buddy;

    // The & must be written as the XML entity &amp;, and only the top-level identifier changes.
    auto set = run(tool, {"-c", "Set :CFBundleIdentifier com.orvane.a&b", plist.string()});
    ASSERT_TRUE(set.succeeded()) << set.err;
    std::string expected = kPlist;
    // 27 is the length of the identifier being replaced, "com.apple.ScriptEditor.id.x".
    expected.replace(expected.find("com.apple.ScriptEditor.id.x"), 27, "com.orvane.a&amp;b");
    EXPECT_EQ(read_file(plist), expected);

    // Setting an absent key fails with this exact text and leaves the file as it was, byte for
    // byte.
    auto absent = run(tool, {"-c", "Set :CFBundleName x", plist.string()});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, "Set: Entry, \":CFBundleName\", Does Not Exist\n");
    EXPECT_EQ(read_file(plist), expected);
}

TEST(PlistBuddyStandIn, AddsAnAbsentKeyAndRefusesAPresentOne) {
    TempHome home;
    const fs::path plist = home / "Info.plist";
    write_file(plist, kPlist);
    const Path tool = default_system_tools().plist_buddy;

    auto add = run(tool, {"-c", "Add :CFBundleName string Claude Work", plist.string()});
    ASSERT_TRUE(add.succeeded()) << add.err;
    std::string expected = kPlist;
    // rfind finds the last closing dict tag, which is the top-level one, so the new key is
    // expected at the end of the outer dict. The value keeps its inner space.
    expected.insert(expected.rfind("</dict>"),
                    "\t<key>CFBundleName</key>\n\t<string>Claude Work</string>\n");
    EXPECT_EQ(read_file(plist), expected);

    // Adding a key that already exists fails, and the file keeps the earlier Add unchanged.
    auto present = run(tool, {"-c", "Add :CFBundleIdentifier string y", plist.string()});
    EXPECT_EQ(present.status, 1);
    EXPECT_EQ(present.err, "Add: \":CFBundleIdentifier\" Entry Already Exists\n");
    EXPECT_EQ(read_file(plist), expected);
}

TEST(PlistBuddyStandIn, CreatesAMissingFileOnAddOnly) {
    TempHome home;
    const fs::path plist = home / "New.plist";
    const Path tool = default_system_tools().plist_buddy;
    // Set on a missing file fails without creating it. Add creates a new plist that holds only the
    // added key.
    EXPECT_EQ(run(tool, {"-c", "Set :K v", plist.string()}).status, 1);
    EXPECT_FALSE(fs::exists(plist));
    ASSERT_TRUE(run(tool, {"-c", "Add :K string v", plist.string()}).succeeded());
    EXPECT_NE(read_file(plist).find("<dict>\n\t<key>K</key>\n\t<string>v</string>\n</dict>"),
              std::string::npos);
}

TEST(XattrStandIn, DeletesFromAnyExistingFileAndReportsAMissingOne) {
    TempHome home;
    fs::create_directories(home / "X.app/Contents");
    const Path tool = default_system_tools().xattr;
    // -dr succeeds on any existing path, even one without the attribute. A missing path gives
    // status 1 and names the path.
    EXPECT_TRUE(run(tool, {"-dr", "com.apple.quarantine", (home / "X.app").string()}).succeeded());
    const auto missing = run(tool, {"-dr", "com.apple.quarantine", (home / "Y.app").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "xattr: No such file: " + (home / "Y.app").string() + "\n");
}

TEST(OpenStandIn, StartsTheBundlesProgramDetachedWithTheEnvironmentAndArguments) {
    TempHome home;
    const fs::path app = home / "Apps/Codex.app";
    make_recording_bundle(app, home / "report", "Codex");
    const fs::path release = home / "release";

    // The program outlives this run's time limit unless released, so the run
    // ends in time only if open neither waited for it nor handed it our pipes.
    const auto outcome = run_process(
        {default_system_tools().open,
         {"-n", "-a", app.string(), "--env", "CODEX_HOME=/h/.codex-work", "--env",
          "RELEASE=" + release.string(), "--args", "--user-data-dir=/h/Codex Work", "two words"},
         std::chrono::seconds(10)});
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->succeeded()) << outcome->err;
    // REPORT_VAR is empty because nothing sets it. CODEX_HOME comes from --env. Each word after
    // --args arrives as one argument, with its spaces kept.
    EXPECT_EQ(
        wait_for_report(home / "report"),
        "--user-data-dir=/h/Codex Work\ntwo words\nREPORT_VAR=\nCODEX_HOME=/h/.codex-work\nEND\n");
    // Creating the release file lets the detached program exit now, instead of lingering up to 30
    // s after the test.
    write_file(release, "");
}

TEST(OpenStandIn, OpensABundleGivenAsItsOwnArgument) {
    TempHome home;
    make_recording_bundle(home / "Claude Work.app", home / "report");
    // No --env is given, so this value can reach the program only through the inherited
    // environment.
    home.set_env("REPORT_VAR", "inherited");
    const auto outcome = run(default_system_tools().open, {(home / "Claude Work.app").string()});
    ASSERT_TRUE(outcome.succeeded()) << outcome.err;
    EXPECT_EQ(wait_for_report(home / "report"), "REPORT_VAR=inherited\nCODEX_HOME=\nEND\n");
}

TEST(OpenStandIn, FailsClearlyWhenTheBundleIsMissingOrCannotStart) {
    TempHome home;
    const Path open = default_system_tools().open;
    const std::string gone = (home / "Gone.app").string();

    // A missing bundle given with -a and the same bundle given as a bare path produce different
    // messages.
    auto by_app = run(open, {"-n", "-a", gone});
    EXPECT_EQ(by_app.status, 1);
    EXPECT_EQ(by_app.err, "Unable to find application named '" + gone + "'\n");

    auto by_path = run(open, {gone});
    EXPECT_EQ(by_path.status, 1);
    EXPECT_EQ(by_path.err, "The file " + gone + " does not exist.\n");

    make_recording_bundle(home / "Broken.app", home / "report");
    // Taking away execute permission gives a bundle that is found but cannot start, which is a
    // third, distinct error.
    fs::permissions(home / "Broken.app/Contents/MacOS/Program", fs::perms::owner_read);
    auto broken = run(open, {"-a", (home / "Broken.app").string()});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "open: cannot start " +
                              (home / "Broken.app/Contents/MacOS/Program").string() +
                              ": Permission denied\n");
}

}  // namespace
}  // namespace tandrel::platform

#endif
