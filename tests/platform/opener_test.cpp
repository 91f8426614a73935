/*
 * Tests find_opener and start_opener. find_opener walks a colon-separated search path for an
 * opener program, and start_opener runs that program with its lead arguments and the item. The
 * search prefers an executable xdg-open in any entry over gio, and gives gio the lead argument
 * "open". FakeOpener programs placed in a TempHome record the arguments they get, so a test can
 * read back what the opener received. The reap check polls kill with signal 0 until the process id
 * is gone.
 */
#include "platform/opener.hpp"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/expected.hpp"
#include "support/fake_opener.hpp"
#include "support/temp_home.hpp"

namespace tandrel::platform {
namespace {

using testing::FakeOpener;
using testing::TempHome;
namespace fs = std::filesystem;

// Any executable xdg-open on the path wins over gio, even over a gio in an earlier entry. With the
// path "a:b", the gio in a loses to the xdg-open in b. Missing folders and files without execute
// permission are passed over.
TEST(FindOpener, PrefersXdgOpenAnywhereOnThePathThenGio) {
    TempHome home;
    FakeOpener gio_first(home / "a", "gio");
    FakeOpener xdg_later(home / "b", "xdg-open");
    FakeOpener gio_only(home / "c", "gio");
    testing::write_file(home / "d/xdg-open", "#!/bin/sh\n");  // not executable: skipped
    const std::string a = (home / "a").string(), b = (home / "b").string(),
                      c = (home / "c").string(), d = (home / "d").string();

    const struct {
        std::string search_path;
        std::string program;
        std::vector<std::string> lead;
    } cases[] = {
        {a + ":" + b, b + "/xdg-open", {}},
        {c, c + "/gio", {"open"}},
        {d + ":" + c, c + "/gio", {"open"}},
        {"/nonexistent::" + b, b + "/xdg-open", {}},
    };
    for (const auto& t : cases) {
        const auto found = find_opener(t.search_path);
        ASSERT_TRUE(found) << t.search_path;
        EXPECT_EQ(found->program.string(), t.program) << t.search_path;
        EXPECT_EQ(found->lead_args, t.lead) << t.search_path;
    }
    // With no usable candidate, the error is the errno text for ENOENT, including when the search
    // path is empty.
    EXPECT_EQ(testing::error_of(find_opener(d + ":/nonexistent")),
              "No such file or directory (os error 2)");
    EXPECT_EQ(testing::error_of(find_opener("")), "No such file or directory (os error 2)");
}

TEST(FindOpener, AnEmptyEntryMeansTheCurrentFolderMadeAbsolute) {
    TempHome home;
    FakeOpener xdg(home / "here");
    const auto cwd = fs::current_path();
    // The working folder is shared by the whole process, so it is restored right after the lookup,
    // before an ASSERT can return early and leave it changed.
    fs::current_path(home / "here");
    const auto found = find_opener(":/nonexistent");
    fs::current_path(cwd);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->program.is_absolute());
    EXPECT_TRUE(fs::equivalent(found->program, xdg.program()));
}

TEST(StartOpener, PassesLeadArgumentsAndTheItemAndReapsTheProcess) {
    TempHome home;
    FakeOpener gio(home / "bin", "gio");
    // The space, query and equals sign in the item show that it reaches the opener as one
    // argument, unchanged.
    const auto pid = start_opener({gio.program(), {"open"}}, "https://example.com/a b?c=d");
    ASSERT_TRUE(pid) << pid.error();
    const auto args = gio.wait_for_args();
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (std::vector<std::string>{"open", "https://example.com/a b?c=d"}));

    // Reaped by the application: the id goes away instead of staying a zombie.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Signal 0 only checks whether the id exists. ESRCH means it is gone, which for a child
    // happens only once it has been waited for. The loop polls every 5 ms for up to 10 s.
    while (!(::kill(*pid, 0) != 0 && errno == ESRCH) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(::kill(*pid, 0) != 0 && errno == ESRCH) << "pid " << *pid << " was not reaped";
}

TEST(StartOpener, AProgramThatCannotStartGivesTheCause) {
    TempHome home;
    // A missing program reports ENOENT, and an existing file without execute permission reports
    // EACCES, both in the same errno text format.
    EXPECT_EQ(testing::error_of(start_opener({home / "missing", {}}, "x")),
              "No such file or directory (os error 2)");
    testing::write_file(home / "plain", "not a program");
    EXPECT_EQ(testing::error_of(start_opener({home / "plain", {}}, "x")),
              "Permission denied (os error 13)");
}

}  // namespace
}  // namespace tandrel::platform
