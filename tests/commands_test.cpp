/*
 * Checks the commands that hand a URL or a folder to the system opener, plus the empty-message
 * guard of send_feedback. Each fixture test points PATH at a FakeOpener's folder, so open_url and
 * reveal_path start the fake, and wait_for_args or wait_for_runs return what it was given.
 */
#include "commands.hpp"

#include <gtest/gtest.h>

#include "support/expected.hpp"
#include "support/fake_opener.hpp"
#include "support/temp_home.hpp"

namespace tandrel::commands {
namespace {

using testing::FakeOpener;
using testing::TempHome;
namespace fs = std::filesystem;

// A home whose PATH holds only a fake opener (or nothing).
class OpenerCommandTest : public ::testing::Test {
  protected:
    TempHome home;
    // Declared after home because its folder is built from home's path.
    FakeOpener opener{home / "bin"};
    // PATH holds only the fake's folder, so no real opener can be found.
    void SetUp() override { home.set_env("PATH", opener.dir().string()); }
};

TEST_F(OpenerCommandTest, OpenUrlAcceptsOnlyHttpAndHttps) {
    const struct {
        std::string url;
        bool accepted;
    } cases[] = {
        {"https://example.com/page?q=1", true}, {"http://", true},
        {"HTTPS://example.com", false},         {" https://example.com", false},
        {"mailto:someone@example.com", false},  {"file:///etc/passwd", false},
        {"ftp://example.com", false},           {"", false},
    };
    for (const auto& t : cases) {
        const auto result = open_url(t.url);
        if (t.accepted)
            EXPECT_TRUE(result) << t.url << ": " << result.error();
        else
            EXPECT_EQ(testing::error_of(result), "Only http(s) URLs are allowed") << t.url;
    }
}

TEST_F(OpenerCommandTest, OpenUrlHandsTheUrlAsTheOnlyArgument) {
    // Spaces, ; and & stay inside the one argument, so the URL is neither split nor interpreted on
    // the way.
    ASSERT_TRUE(open_url("https://example.com/a b;c&d"));
    const auto args = opener.wait_for_args();
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, std::vector<std::string>{"https://example.com/a b;c&d"});
}

TEST_F(OpenerCommandTest, RefusedUrlStartsNothing) {
    ASSERT_FALSE(open_url("javascript:alert(1)"));
    ASSERT_TRUE(open_url("https://example.com/after"));
    // Waiting for one run and seeing only the later URL shows the refused one started no process.
    const auto runs = opener.wait_for_runs(1);
    ASSERT_TRUE(runs);
    EXPECT_EQ(*runs, std::vector<FakeOpener::Args>{{"https://example.com/after"}});
}

TEST_F(OpenerCommandTest, WithoutAnOpenerTheTextsNameTheCause) {
    // PATH now names an empty folder, so starting the opener fails and the OS error text is passed
    // on.
    home.set_env("PATH", (home / "empty").string());
    testing::write_file(home / "file.txt", "x");
    EXPECT_EQ(testing::error_of(open_url("https://example.com")),
              "Open https://example.com: No such file or directory (os error 2)");
    EXPECT_EQ(testing::error_of(reveal_path((home / "file.txt").string())),
              "Reveal in Finder: No such file or directory (os error 2)");
}

TEST_F(OpenerCommandTest, RevealOpensTheFolderHoldingTheItem) {
    testing::write_file(home / "exports/claude-1.md", "x");
    testing::make_link("/nowhere/at/all", home / "exports/dangling");
    fs::create_directories(home / "exports/sub");
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {(home / "exports/claude-1.md").string(), (home / "exports").string()},
        {(home / "exports//claude-1.md").string(), (home / "exports").string()},
        {(home / "exports/dangling").string(),
         (home / "exports").string()},  // the link itself exists
        {(home / "exports/sub/").string(), (home / "exports").string()},
        {"/", "/"},
    };
    for (const auto& t : cases) {
        // A fresh opener per row, in bin-0, bin-1 and so on from the row's index, keeps each row's
        // arguments apart.
        FakeOpener fresh(home / ("bin-" + std::to_string(&t - cases)));
        home.set_env("PATH", fresh.dir().string());
        ASSERT_TRUE(reveal_path(t.path)) << t.path;
        const auto args = fresh.wait_for_args();
        ASSERT_TRUE(args) << t.path;
        EXPECT_EQ(*args, std::vector<std::string>{t.shown}) << t.path;
    }
}

TEST_F(OpenerCommandTest, RevealOfAMissingPathStartsNothing) {
    // A missing file, the empty string and a path with an embedded NUL all give Path not found.
    for (const std::string& path : {(home / "missing.md").string(), std::string(""),
                                    (home / "exports").string() + std::string("\0x", 2)})
        EXPECT_EQ(testing::error_of(reveal_path(path)), "Path not found") << path;
    // Only the start after them reaches the opener.
    ASSERT_TRUE(open_url("https://example.com/marker"));
    const auto runs = opener.wait_for_runs(1);
    ASSERT_TRUE(runs);
    EXPECT_EQ(*runs, std::vector<FakeOpener::Args>{{"https://example.com/marker"}});
}

TEST(SendFeedback, AnEmptyMessageIsRefusedBeforeAnythingIsSent) {
    // A message of only spaces counts as empty.
    EXPECT_EQ(testing::error_of(send_feedback("  ", std::nullopt)),
              "Please write a message first.");
}

}  // namespace
}  // namespace tandrel::commands
