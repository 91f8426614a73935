/*
 * Tests run_command, which runs a request and returns plain success, dropping the output. On any
 * other end it reports the label, "failed:", the trimmed standard error and then the trimmed
 * standard output. When the child cannot start, it gives the label and the start error.
 */
#include "platform/run_command.hpp"

#include <gtest/gtest.h>

namespace tandrel::platform {
namespace {

Status run_sh(const std::string& script) {
    return run_command({"/bin/sh", {"-c", script}, std::nullopt}, "Do the thing");
}

TEST(RunCommand, SucceedsAndDropsTheOutput) {
    EXPECT_TRUE(run_sh("echo out; echo err >&2; exit 0"));
}

// The space before standard output is added only when that output is non-empty. That is why there
// are two spaces when only output exists and one trailing space when both streams are empty. The
// 0xFF byte comes back as the UTF-8 replacement character. A death by signal is framed like a
// failed exit.
TEST(RunCommand, FramesAnUnsuccessfulEndWithTheLabelAndBothTrimmedStreams) {
    const struct {
        const char* script;
        const char* text;
    } cases[] = {
        {"echo '  it broke \n' >&2; echo ' details '; exit 2",
         "Do the thing failed: it broke details"},
        {"exit 1", "Do the thing failed: "},
        {"echo 'only output'; exit 1", "Do the thing failed:  only output"},
        {"echo 'bad \377 byte' >&2; exit 1", "Do the thing failed: bad \xEF\xBF\xBD byte"},
        {"echo dying >&2; kill -9 $$", "Do the thing failed: dying"},
    };
    for (const auto& c : cases) {
        const Status status = run_sh(c.script);
        ASSERT_FALSE(status) << c.script;
        EXPECT_EQ(status.error(), c.text) << c.script;
    }
}

TEST(RunCommand, GivesTheLabelAndTheCauseWhenTheChildCannotStart) {
    // The start error is joined to the label with a colon instead of the "failed:" framing.
    const Status status = run_command({"/no/such/tool", {}, std::nullopt}, "Launch Codex");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Launch Codex: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tandrel::platform
