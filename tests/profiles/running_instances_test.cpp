/*
 * Tests how running app instances are found from the process table. detect_running_data_dirs takes
 * each main desktop process's --user-data-dir from the output of ps -Aww -o args=, or uses a
 * default folder under HOME when the flag is absent. detect_running_codex_data_dirs reads the
 * output of ps -Aww -o pid=,args= and, for processes without the flag, asks lsof which Application
 * Support folder they hold files in. DetectionFixture puts scripted ps and lsof in force through
 * ScopedSystemTools, while RealProcessTable runs the real tools against a process it starts from a
 * copy of /bin/sh. canonical_or_self and is_running_in compare the folders found with a profile's
 * folder.
 */
#include "profiles/running_instances.hpp"

#include <gtest/gtest.h>

#include "platform/fake_tool.hpp"
#include "platform/live_process.hpp"
#include "platform/system_tools.hpp"
#include "profiles/file_helpers.hpp"
#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using testing::FakeTool;
using testing::LiveProcess;
using testing::make_link;
using testing::TempHome;
using testing::write_file;
using Paths = std::vector<std::string>;
using namespace std::string_literals;

// Turns the results into strings so that EXPECT_EQ can print a readable difference.
Paths texts(const std::vector<Path>& paths) {
    Paths out;
    for (const Path& p : paths) out.push_back(p.native());
    return out;
}

// A home whose ps and lsof are fakes; lsof answers per process id from
// "lsof-<pid>.out" files and logs the ids it is asked about.
struct DetectionFixture : ::testing::Test {
    // HOME is fixed to /Users/a so the default and Application Support folders derived from it are
    // predictable.
    DetectionFixture() : ps(home / "tools", "ps") {
        home.set_env("HOME", "/Users/a");
        lsof_dir = home / "lsof";
        fs::create_directories(lsof_dir);
        // The script appends its second argument to "asked", prints the matching lsof-<id>.out if
        // one exists, and always exits 1. Detection must therefore use lsof's output even when it
        // exits with a failure.
        write_file(lsof_dir / "lsof",
                   "#!/bin/sh\necho \"$2\" >> '" + (lsof_dir / "asked").string() + "'\n" + "cat '" +
                       lsof_dir.string() + "/lsof-'\"$2\"'.out' 2>/dev/null\nexit 1\n");
        fs::permissions(lsof_dir / "lsof", fs::perms::owner_all);
        // "asked" starts empty, so lsof_asked returns exactly the ids that were queried, in order.
        write_file(lsof_dir / "asked", "");
        platform::SystemTools tools = platform::default_system_tools();
        tools.ps = ps.path();
        tools.lsof = lsof_dir / "lsof";
        // The override is held in an optional so it is built only after tools is complete. As the
        // last member it is destroyed first, while the scripts it points to still exist.
        fakes.emplace(tools);
    }
    void lsof_prints(const std::string& pid, const std::string& out) {
        write_file(lsof_dir / ("lsof-" + pid + ".out"), out);
    }
    std::string lsof_asked() { return testing::read_file(lsof_dir / "asked"); }

    TempHome home;
    FakeTool ps;
    fs::path lsof_dir;
    std::optional<platform::ScopedSystemTools> fakes;
};

using DetectRunningDataDirs = DetectionFixture;

// The ps lines cover leading spaces, a trailing carriage return, a flag value that stops before
// the next " --" and is then trimmed, quotes kept as written, NUL bytes removed, and an empty
// value kept as an empty path. They also cover processes that are skipped: the role and Crashpad
// words, the helper executable and other executables. A path that contains GPU is still accepted.
TEST_F(DetectRunningDataDirs, ReadsTheDataFolderOfEveryMainProcess) {
    const std::string app = "/Applications/Claude.app/Contents/MacOS/Claude";
    const std::string helper =
        "/Applications/Claude.app/Contents/Frameworks/Claude Helper.app/Contents/MacOS/"
        "Claude Helper";
    const std::vector<std::string> lines = {
        "   " + app,
        app + " --user-data-dir=/Users/a/Library/Application Support/Claude-Work\r",
        app + " --user-data-dir=/x/Claude-A -v --enable-thing",
        app + " --user-data-dir=\"/q/Claude-B\"",
        app + " --user-data-dir=  /t/padded   --x",
        app + " --user-data-dir=/n/nul\0\0"s,
        app + " --user-data-dir=",
        app + " --role=GPU --user-data-dir=/skip/1",
        app + " --type=gpu-process --user-data-dir=/lower/case",  // skip words match by case
        app + " --user-data-dir=/u/Library/Application Support/Claude-GPU",
        app + " Crashpad --user-data-dir=/skip/2",
        helper + " --user-data-dir=/skip/3",
        "/usr/bin/claude --user-data-dir=/skip/4",
        "",
    };
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    // The last line has no line feed and must still be read. It repeats an earlier folder, and the
    // expected list shows that duplicates are not merged.
    ps.prints(out + app + " --user-data-dir=/x/Claude-A -v");  // no final line feed
    EXPECT_EQ(
        texts(detect_running_data_dirs()),
        (Paths{"/Users/a/Library/Application Support/Claude",
               "/Users/a/Library/Application Support/Claude-Work", "/x/Claude-A -v",
               "\"/q/Claude-B\"", "/t/padded", "/n/nul", "", "/lower/case", "/x/Claude-A -v"}));
    // ps is run exactly once, with these arguments.
    EXPECT_EQ(ps.calls(), (std::vector<Paths>{{"-Aww", "-o", "args="}}));
}

TEST_F(DetectRunningDataDirs, SkipsProcessesWithoutTheFlagWhenHomeIsNotSet) {
    // Without HOME there is no default folder, so only the process that has the flag is reported.
    home.set_env("HOME", std::nullopt);
    ps.prints(
        "/Applications/Claude.app/Contents/MacOS/Claude\n"
        "/Applications/Claude.app/Contents/MacOS/Claude --user-data-dir=/d/Claude-X\n");
    EXPECT_EQ(texts(detect_running_data_dirs()), Paths{"/d/Claude-X"});
}

TEST_F(DetectRunningDataDirs, FindsNothingWhenPsFails) {
    // ps printed a matching line but exits with a failure, so its output must be ignored.
    ps.prints("/Applications/Claude.app/Contents/MacOS/Claude\n");
    ps.exits(1);
    EXPECT_TRUE(detect_running_data_dirs().empty());
    EXPECT_TRUE(detect_running_codex_data_dirs().empty());

    platform::SystemTools tools = platform::default_system_tools();
    tools.ps = home / "no-such-ps";
    // A ps that does not exist also yields an empty result instead of an error.
    const platform::ScopedSystemTools missing(tools);
    EXPECT_TRUE(detect_running_data_dirs().empty());
    EXPECT_TRUE(detect_running_codex_data_dirs().empty());
}

using DetectRunningCodexDataDirs = DetectionFixture;

TEST_F(DetectRunningCodexDataDirs, TakesTheFlagOrElseTheFoldersOfOpenFiles) {
    const std::string app = "/Applications/Codex.app/Contents/MacOS/Codex";
    // The pid and the arguments may be separated by spaces or a tab, and leading spaces are
    // allowed. The renderer process, the other app, the line with a pid only, the empty line and
    // the helper are all skipped without asking lsof.
    const std::vector<std::string> lines = {
        "  101 " + app + " --user-data-dir=/d/Codex-A --x",
        "102 " + app,
        "103\t" + app + " --user-data-dir=",  // an empty flag counts as none
        "104 " + app,
        "105 " + app,
        "106 " + app + " --type=renderer Renderer",
        "107 /Applications/ChatGPT.app/Contents/MacOS/ChatGPT",
        "108",
        "",
        "109 /Applications/Codex.app/Contents/Frameworks/Codex Helper.app/Contents/MacOS/"
        "Codex Helper",
    };
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    ps.prints(out);
    const std::string support = "n/Users/a/Library/Application Support/";
    // Only lsof lines starting with "n" carry paths. CodexTools is rejected as a different folder
    // name, and the first folder that matches, Codex-Work, wins over the Codex/y that comes later.
    lsof_prints("102", "p102\nfcwd\nn/\nftxt\n" + support + "CodexTools/x\n" + support +
                           "Codex-Work/Cache/data\n" + support + "Codex/y\n");
    lsof_prints("103", support + "Codex\n");
    // The only Codex folder here is not under this HOME, so process 104 is left out.
    lsof_prints("104", support + "CodexTools/z\nn/elsewhere/Library/Application Support/Codex/q\n");
    // The folder name "Codex-" with an empty suffix is still accepted.
    lsof_prints("105", support + "Codex-/w\n");
    EXPECT_EQ(texts(detect_running_codex_data_dirs()),
              (Paths{"/d/Codex-A", "/Users/a/Library/Application Support/Codex-Work",
                     "/Users/a/Library/Application Support/Codex",
                     "/Users/a/Library/Application Support/Codex-"}));
    EXPECT_EQ(ps.calls(), (std::vector<Paths>{{"-Aww", "-o", "pid=,args="}}));
    // lsof is asked only about the flagless processes 102 to 105. Process 103 is among them
    // because an empty flag counts as no flag.
    EXPECT_EQ(lsof_asked(), "102\n103\n104\n105\n");
}

TEST_F(DetectRunningCodexDataDirs, SkipsProcessesItCannotPlace) {
    ps.prints(
        "201 /Applications/Codex.app/Contents/MacOS/Codex\n"
        "202 /Applications/Codex.app/Contents/MacOS/Codex --user-data-dir=/d/Codex-B\n");
    // This starts from the tools currently in force, so the fixture's scripted ps stays in place
    // and only lsof changes.
    platform::SystemTools tools = platform::system_tools();
    tools.lsof = home / "no-such-lsof";
    {
        const platform::ScopedSystemTools no_lsof(tools);
        EXPECT_EQ(texts(detect_running_codex_data_dirs()), Paths{"/d/Codex-B"});
    }
    lsof_prints("201", "n/Users/a/Library/Application Support/Codex/x\n");
    home.set_env("HOME", std::nullopt);
    // Without HOME the flagless process cannot be placed, and lsof is never run, even though an
    // answer for it exists.
    EXPECT_EQ(texts(detect_running_codex_data_dirs()), Paths{"/d/Codex-B"});
    EXPECT_EQ(lsof_asked(), "");
}

TEST(CanonicalOrSelf, ResolvesWhatExistsAndKeepsTheRest) {
    TempHome home;
    fs::create_directories(home / "real");
    make_link((home / "real").string(), home / "via");
    const auto real = fs::canonical(home / "real").native();
    EXPECT_EQ(canonical_or_self(home / "via").native(), real);
    EXPECT_EQ(canonical_or_self(home / "via/../via/.").native(), real);
    // A path that does not exist is returned character for character, including the double slash
    // and the trailing slash.
    EXPECT_EQ(canonical_or_self("/no/such//dir/").native(), "/no/such//dir/");

    // A trailing slash and a link on the running side still match the resolved profile folder.
    EXPECT_TRUE(is_running_in(home / "via/", {canonical_or_self(home / "real")}));
    // Paths that do not exist are still compared after the double slash and the trailing "." are
    // removed, but case must match.
    EXPECT_TRUE(is_running_in("/gone//x/.", {"/gone/x"}));
    EXPECT_FALSE(is_running_in("/gone/X", {"/gone/x"}));
    // An empty path never counts as running, not even against an empty entry.
    EXPECT_FALSE(is_running_in("", {""}));
}

// The real ps and lsof on a stand-in app process that this test starts.
struct RealProcessTable : ::testing::Test {
    // A copy of the shell at the path the detection looks for.
    fs::path fake_app(const std::string& bundle) {
        const fs::path exe = home / "apps" / (bundle + ".app/Contents/MacOS") / bundle;
        fs::create_directories(exe.parent_path());
        fs::copy_file("/bin/sh", exe);
        fs::permissions(exe, fs::perms::owner_all);
        return exe;
    }
    TempHome home;
};

TEST_F(RealProcessTable, SeesAClaudeDesktopProcessWithItsDataFolder) {
    const std::string data_dir = (home / "Library/Application Support/Claude-Work").string();
    // sh -c runs the script with "sh" as $0, so the flag stays on the process's argument list
    // where ps shows it. "read x" keeps the process alive.
    LiveProcess app(fake_app("Claude"),
                    {"-c", "echo ready; read x", "sh", "--user-data-dir=" + data_dir});
    // The process has printed "ready" before ps runs, so it is already in the process table.
    ASSERT_EQ(app.read_line(), "ready");
    const Paths found = texts(detect_running_data_dirs());
    // Other real processes can show up too, so the test checks membership instead of equality.
    EXPECT_NE(std::find(found.begin(), found.end(), data_dir), found.end());
}

TEST_F(RealProcessTable, PlacesACodexProcessByTheFilesItHoldsOpen) {
    home.set_env("HOME", fs::canonical(home.path()).string());  // lsof prints real paths
    const fs::path support = fs::canonical(home.path()) / "Library/Application Support";
    write_file(support / "Codex-Work/state.db", "");
    // "exec 3<" opens the file on descriptor 3 and keeps it open while "read" waits. With no flag
    // given, only lsof can place this process.
    LiveProcess app(fake_app("Codex"), {"-c", "exec 3<\"$1\"; echo ready; read x", "sh",
                                        (support / "Codex-Work/state.db").string()});
    ASSERT_EQ(app.read_line(), "ready");
    const Paths found = texts(detect_running_codex_data_dirs());
    EXPECT_NE(std::find(found.begin(), found.end(), (support / "Codex-Work").string()),
              found.end());
}

}  // namespace
}  // namespace tandrel::profiles
