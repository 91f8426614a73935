/*
 * Tests the system tool table. default_system_tools maps each tool to a path, system_tools returns
 * the table currently in force, and ScopedSystemTools puts a test table in force for its lifetime,
 * with nesting and restoring on scope exit. It also checks FakeTool's recording. It checks that
 * the real ps and lsof print the shapes the running-instance detection parses, using a LiveProcess
 * child as a known process.
 */
#include "platform/system_tools.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fake_tool.hpp"
#include "platform/live_process.hpp"
#include "platform/process.hpp"
#include "support/temp_home.hpp"

namespace tandrel::platform {
namespace {

namespace fs = std::filesystem;
using testing::FakeTool;
using testing::LiveProcess;
using testing::TempHome;
using testing::write_file;

#if !defined(__APPLE__)
// On non-Apple builds, ps, du, lsof and touch are the system's own paths, and the other tools come
// from the build's libexec folder.
TEST(SystemTools, UsesDebianToolsAsTheyAreAndOurStandInsForTheRest) {
    const SystemTools tools = default_system_tools();
    // TANDREL_BUILD_DIR comes from the build, and libexec_dir must match it exactly.
    const fs::path libexec = fs::path(TANDREL_BUILD_DIR) / "libexec";
    EXPECT_EQ(libexec_dir().native(), libexec.native());
    EXPECT_EQ(tools.ps.native(), "/bin/ps");
    EXPECT_EQ(tools.du.native(), "/usr/bin/du");
    EXPECT_EQ(tools.lsof.native(), "/usr/bin/lsof");
    EXPECT_EQ(tools.touch.native(), "/usr/bin/touch");
    EXPECT_EQ(tools.mdfind.native(), (libexec / "mdfind").native());
    EXPECT_EQ(tools.osacompile.native(), (libexec / "osacompile").native());
    EXPECT_EQ(tools.plist_buddy.native(), (libexec / "PlistBuddy").native());
    EXPECT_EQ(tools.xattr.native(), (libexec / "xattr").native());
    // Debian's /usr/bin/open is another program altogether.
    EXPECT_EQ(tools.open.native(), (libexec / "open").native());
}
#endif

TEST(SystemTools, ATestTableReplacesTheDefaultsUntilItIsDropped) {
    TempHome home;
    FakeTool ps(home.path(), "ps");
    {
        SystemTools fakes = default_system_tools();
        fakes.ps = ps.path();
        const ScopedSystemTools outer(fakes);
        EXPECT_EQ(system_tools().ps.native(), ps.path().native());
        {
            // Changing fakes here does not change the outer scope, as the check after the inner
            // scope shows. The outer scope keeps the table as it was given, not a view of the
            // variable.
            fakes.ps = "/inner/ps";
            const ScopedSystemTools inner(fakes);
            EXPECT_EQ(system_tools().ps.native(), "/inner/ps");
        }
        EXPECT_EQ(system_tools().ps.native(), ps.path().native());
    }
    // Once both scopes have ended, the default table is in force again.
    EXPECT_EQ(system_tools().ps.native(), default_system_tools().ps.native());
}

TEST(SystemTools, FakeToolsRecordTheirArgumentsAndAnswerAsTold) {
    TempHome home;
    FakeTool tool(home.path(), "tool");
    tool.prints("hello\n");
    tool.errors("trouble");
    tool.exits(4);
    // The argument with a space and the empty argument must survive the separators in the log. The
    // second run, with no arguments, is recorded as an empty list.
    auto outcome = run_process({tool.path(), {"a b", ""}, std::nullopt});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 4);
    EXPECT_EQ(outcome->out, "hello\n");
    EXPECT_EQ(outcome->err, "trouble");
    ASSERT_TRUE(run_process({tool.path(), {}, std::nullopt}));
    EXPECT_EQ(tool.calls(), (std::vector<std::vector<std::string>>{{"a b", ""}, {}}));
}

TEST(ApplicationsRoot, IsTheSystemFolderUnlessTheSeamNamesAnother) {
    TempHome home;
    // An unset variable and an empty one both fall back to /Applications. Any other value is used
    // as it is.
    home.set_env("TANDREL_APPS_ROOT", std::nullopt);
    EXPECT_EQ(applications_root().native(), "/Applications");
    home.set_env("TANDREL_APPS_ROOT", "");
    EXPECT_EQ(applications_root().native(), "/Applications");
    home.set_env("TANDREL_APPS_ROOT", (home / "apps").string());
    EXPECT_EQ(applications_root().native(), (home / "apps").native());
}

// The running-instance detection reads these tools' output as macOS prints it;
// the Debian programs must print the same shape with the same flags.
TEST(SystemToolContract, PsListsEveryProcessWholeWithoutAHeader) {
    // A 5000-character argument checks that -ww prints each command line whole, without clipping.
    const std::string long_arg = "--marker=" + std::string(5000, 'x');
    LiveProcess child("/bin/sh", {"-c", "echo ready; read x", "sh", long_arg});
    // Reading "ready" first makes sure the child is already running its command before ps looks.
    ASSERT_EQ(child.read_line(), "ready");

    // The empty header name after args= suppresses the header line, so COMMAND must not appear.
    auto args_only = run_process({default_system_tools().ps, {"-Aww", "-o", "args="}, {}});
    ASSERT_TRUE(args_only && args_only->succeeded());
    EXPECT_NE(args_only->out.find("/bin/sh -c echo ready; read x sh " + long_arg + "\n"),
              std::string::npos);
    EXPECT_EQ(args_only->out.find("COMMAND"), std::string::npos);

    auto with_pid = run_process({default_system_tools().ps, {"-Aww", "-o", "pid=,args="}, {}});
    ASSERT_TRUE(with_pid && with_pid->succeeded());
    const std::string line_end = " /bin/sh -c echo ready; read x sh " + long_arg + "\n";
    const auto at = with_pid->out.find(line_end);
    ASSERT_NE(at, std::string::npos);
    // If the child's line is the first one, rfind returns npos and adding one wraps to 0, the
    // start of the output. The pid column is padded with leading spaces, so those spaces are
    // skipped before comparing.
    const auto line_start = with_pid->out.rfind('\n', at) + 1;
    const std::string pid_text = with_pid->out.substr(line_start, at - line_start);
    EXPECT_EQ(pid_text.substr(pid_text.find_first_not_of(' ')), std::to_string(child.pid()));
}

TEST(SystemToolContract, LsofNamesAProcesssOpenFilesOnNLines) {
    TempHome home;
    // The path is made canonical, so the expected name has no symbolic link or relative part in
    // it.
    const fs::path file = fs::canonical(home.path()) / "Library/Application Support/Codex/x.db";
    write_file(file, "");
    // exec 3< keeps the file open on descriptor 3 in the shell itself while it waits on read.
    LiveProcess child("/bin/sh", {"-c", "exec 3<\"$1\"; echo ready; read x", "sh", file.string()});
    ASSERT_EQ(child.read_line(), "ready");
    auto outcome =
        run_process({default_system_tools().lsof, {"-p", std::to_string(child.pid()), "-Fn"}, {}});
    ASSERT_TRUE(outcome) << outcome.error();
    // With -Fn, each open file's name is printed on its own line after an "n", so the match is
    // anchored by line feeds on both sides.
    EXPECT_NE(outcome->out.find("\nn" + file.string() + "\n"), std::string::npos) << outcome->out;
}

}  // namespace
}  // namespace tandrel::platform
