/*
 * Tests run_process, which runs a ProcessRequest (program, arguments, optional time limit). It
 * returns a ProcessOutcome with how the child ended, its status and both output streams, or an
 * error text when the child cannot start. run_sh wraps a script in /bin/sh -c with "sh" as $0, so
 * any extra words become $1 onward.
 */
#include "platform/process.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel::platform {
namespace {

using testing::TempHome;
using testing::write_file;

// Records a start failure as a test failure and returns an empty outcome, so the caller's checks
// still run.
ProcessOutcome run_sh(const std::string& script, std::vector<std::string> more = {}) {
    ProcessRequest request{"/bin/sh", {"-c", script, "sh"}, std::nullopt};
    request.args.insert(request.args.end(), more.begin(), more.end());
    auto outcome = run_process(request);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? *outcome : ProcessOutcome{};
}

TEST(RunProcess, ReadsBothStreamsWholeWithoutStalling) {
    // Each stream gets far more than a pipe holds, interleaved, so a runner
    // that drained one stream before the other would never finish.
    const auto outcome = run_sh(
        "i=0; while [ $i -lt 2000 ]; do "
        "echo 'out-line-with-some-padding-to-fill-the-pipe-quickly-0123456789012345678'; "
        "echo 'err-line-with-some-padding-to-fill-the-pipe-quickly-0123456789012345678' >&2; "
        "i=$((i+1)); done; exit 0");
    EXPECT_TRUE(outcome.succeeded());
    // Each of the 2000 lines is the echoed text plus its line feed, so each stream must hold
    // exactly 2000 times that length. A stream read only in part would come up short.
    const std::size_t line = std::string(
                                 "out-line-with-some-padding-to-fill-the-pipe-quickly-"
                                 "0123456789012345678\n")
                                 .size();
    EXPECT_EQ(outcome.out.size(), 2000u * line);
    EXPECT_EQ(outcome.err.size(), 2000u * line);
    EXPECT_TRUE(outcome.out.starts_with("out-line"));
    EXPECT_TRUE(outcome.err.starts_with("err-line"));
}

TEST(RunProcess, GivesTheChildAnEmptyStandardInput) {
    // cat with no arguments copies standard input until end of file. So it ends, printing nothing,
    // only when the child's standard input is empty rather than inherited.
    auto outcome = run_process({"/bin/cat", {}, std::nullopt});
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->succeeded());
    EXPECT_EQ(outcome->out, "");
}

TEST(RunProcess, PassesArgumentsVerbatimWithoutAShell) {
    TempHome home;
    // A shell would change the space, the variable, the quotes, the glob and the empty string.
    // printf reuses its format for each argument, so each one shows up bracketed exactly as given.
    const std::vector<std::string> args{"a b", "$HOME", "'; rm -rf x; '", "*", ""};
    ProcessRequest request{"/usr/bin/printf", {"[%s]"}, std::nullopt};
    request.args.insert(request.args.end(), args.begin(), args.end());
    auto outcome = run_process(request);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->out, "[a b][$HOME]['; rm -rf x; '][*][]");
}

TEST(RunProcess, ReportsHowTheChildEnded) {
    auto exited = run_sh("echo out; echo err >&2; exit 3");
    EXPECT_EQ(exited.end, ProcessOutcome::End::exited);
    EXPECT_EQ(exited.status, 3);
    EXPECT_FALSE(exited.succeeded());
    EXPECT_EQ(exited.out, "out\n");
    EXPECT_EQ(exited.err, "err\n");

    // The shell kills itself, so the outcome is signaled and status holds the signal number, not
    // an exit code.
    auto signaled = run_sh("kill -TERM $$");
    EXPECT_EQ(signaled.end, ProcessOutcome::End::signaled);
    EXPECT_EQ(signaled.status, SIGTERM);
    EXPECT_FALSE(signaled.succeeded());
}

TEST(RunProcess, KillsAChildPastItsTimeLimit) {
    // The 50 ms limit is far below the 60 s sleep. exec makes sleep replace the shell, so the
    // process id the runner kills is the sleeping program itself.
    auto outcome = run_process(
        {"/bin/sh", {"-c", "echo started; exec sleep 60"}, std::chrono::milliseconds(50)});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, ProcessOutcome::End::timed_out);
    EXPECT_FALSE(outcome->succeeded());
}

TEST(RunProcess, FailsWithTheCauseWhenTheChildCannotStart) {
    TempHome home;
    EXPECT_EQ(run_process({home / "missing", {}, std::nullopt}).error(),
              "No such file or directory (os error 2)");
    // The mode is set explicitly to 0644, so the file has no execute bit however write_file
    // creates it.
    write_file(home / "not-executable", "#!/bin/sh\n");
    ::chmod((home / "not-executable").c_str(), 0644);
    EXPECT_EQ(run_process({home / "not-executable", {}, std::nullopt}).error(),
              "Permission denied (os error 13)");
}

}  // namespace
}  // namespace tandrel::platform
