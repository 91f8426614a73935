#include "profiles/zsh_aliases.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "support/expected.hpp"
#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using testing::error_of;
using testing::make_link;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

const std::string kStart = "# >>> orvane managed (do not edit)";
const std::string kEnd = "# <<< orvane managed";
const std::string kWork = "alias claude-work='CLAUDE_CONFIG_DIR=/Users/a/.claude-work claude'";
const std::string kTeam = "alias claude-team='CLAUDE_CONFIG_DIR=/Users/a/.claude-team claude'";

std::string block(std::initializer_list<std::string> lines) {
    std::string out = kStart + "\n";
    for (const std::string& l : lines) out += l + "\n";
    return out + kEnd + "\n";
}

TEST(ZshAliasLine, QuotesOnlyWhatZshWouldNotReadBackAsIs) {
    EXPECT_EQ(zsh_alias_line("claude-work", "/Users/a/.claude-work"), kWork);
    EXPECT_EQ(zsh_alias_line("claude-x", "/Users/a.b+c@d%e:f,g_h/.claude-x"),
              "alias claude-x='CLAUDE_CONFIG_DIR=/Users/a.b+c@d%e:f,g_h/.claude-x claude'");
    EXPECT_EQ(zsh_alias_line("claude-x", "/Users/Jo Smith/.claude-x"),
              "alias claude-x='CLAUDE_CONFIG_DIR='\\''/Users/Jo Smith/.claude-x'\\'' claude'");
    EXPECT_EQ(zsh_alias_line("claude-x", "/Users/o'neil/.claude-x"),
              "alias claude-x='CLAUDE_CONFIG_DIR='\\''/Users/o'\\''\\'\\'''\\''neil/.claude-x'\\'' "
              "claude'");
}

// zsh itself reads each line back: the alias runs `claude` with the folder.
TEST(ZshAliasLine, ExpandsInZshToTheVeryFolder) {
    if (!fs::exists("/usr/bin/zsh") && !fs::exists("/bin/zsh")) GTEST_SKIP() << "zsh missing";
    TempHome home;
    for (const std::string folder :
         {"/Users/a/.claude-work", "/Users/Jo Smith/.claude-x", "/Users/o'neil/.claude-x",
          "/U/\"q\" \\b $HOME `id` ;|&*?~/.claude-x", "/U/caf\xC3\xA9/.claude-x"}) {
        write_file(home / "t.zsh", "claude() { print -rn -- \"$CLAUDE_CONFIG_DIR\" }\n" +
                                       zsh_alias_line("claude-x", folder) + "\nclaude-x\n");
        auto outcome =
            platform::run_process({fs::exists("/usr/bin/zsh") ? "/usr/bin/zsh" : "/bin/zsh",
                                   {"-f", (home / "t.zsh").string()},
                                   std::chrono::seconds(30)});
        ASSERT_TRUE(outcome && outcome->succeeded()) << folder;
        EXPECT_EQ(outcome->out, folder);
    }
}

TEST(TextWithZshAlias, AppendsABlockAfterOneBlankLine) {
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {"", block({kWork})},
        {"export A=1\n", "export A=1\n\n" + block({kWork})},
        {"export A=1", "export A=1\n\n" + block({kWork})},
        {"x\n\n", "x\n\n\n" + block({kWork})},
        // A start marker alone is not a block: it stays where it was.
        {kStart + "\n" + kTeam + "\n", kStart + "\n" + kTeam + "\n\n" + block({kWork})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_with_zsh_alias(c.before, "claude-work", kWork), c.after) << c.before;
}

TEST(TextWithZshAlias, RebuildsTheBlockInPlaceWithTheAliasLast) {
    const std::string head = "export A=1\n\n";
    const std::string tail = "# user's own\nalias ll='ls -l'\n";
    const std::string work2 = "alias claude-work2='CLAUDE_CONFIG_DIR=/x claude'";
    const std::string stale = "  alias claude-work='CLAUDE_CONFIG_DIR=/old claude'";
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {head + block({kTeam}) + tail, head + block({kTeam, kWork}) + tail},
        {head + block({stale, kTeam, work2}) + tail, head + block({kTeam, work2, kWork}) + tail},
        {block({kTeam}).substr(0, block({kTeam}).size() - 1), block({kTeam, kWork})},
        {kStart + " " + kEnd + "\nrest\n", block({kWork}) + "rest\n"},
        // An end marker ahead of the block is the user's text and stays.
        {kEnd + "\n" + block({kTeam}), kEnd + "\n" + block({kTeam, kWork})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_with_zsh_alias(c.before, "claude-work", kWork), c.after) << c.before;
}

TEST(TextWithoutZshAlias, DropsTheAliasEverywhereAndAnEmptiedBlock) {
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {"export A=1\n\n" + block({kWork}), "export A=1\n"},
        {block({kWork}), "\n"},
        {block({kTeam, kWork}), block({kTeam})},
        {"x\n" + block({kWork}).substr(0, block({kWork}).size() - 1), "x"},
        {"  " + kWork + "\nkeep\n\t" + kWork + "\n", "keep\n"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"no alias here", "no alias here"},
        {"alias claude-work2='x'\n", "alias claude-work2='x'\n"},
        {"x # " + kStart + "\n" + kEnd + " y\nz\n", "z\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_without_zsh_alias(c.before, "claude-work"), c.after) << c.before;
}

TEST(ZshAliasFile, AddingThenRemovingGivesTheFileBack) {
    TempHome home;
    const fs::path rc = home / ".zshrc";
    write_file(rc, "export PATH=/opt/bin:$PATH\n");
    auto added = write_zsh_alias_block("claude-work", home / ".claude-work");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->native(), rc.native());
    const std::string work =
        "alias claude-work='CLAUDE_CONFIG_DIR=" + (home / ".claude-work").string() + " claude'";
    EXPECT_EQ(read_file(rc), "export PATH=/opt/bin:$PATH\n\n" + block({work}));
    ASSERT_TRUE(remove_zsh_alias_line("claude-work"));
    EXPECT_EQ(read_file(rc), "export PATH=/opt/bin:$PATH\n");
}

TEST(ZshAliasFile, AMissingFileIsCreatedByAddingAndLeftMissingByRemoving) {
    TempHome home;
    ASSERT_TRUE(remove_zsh_alias_line("claude-work"));
    EXPECT_FALSE(fs::exists(home / ".zshrc"));
    ASSERT_TRUE(write_zsh_alias_block("claude-work", "/Users/a/.claude-work"));
    EXPECT_EQ(read_file(home / ".zshrc"), block({kWork}));
}

TEST(ZshAliasFile, ALinkStaysALinkAndItsTargetGetsTheText) {
    TempHome home;
    write_file(home / "dotfiles/zshrc", "setopt autocd\n");
    make_link("dotfiles/zshrc", home / ".zshrc");
    ASSERT_TRUE(write_zsh_alias_block("claude-work", "/Users/a/.claude-work"));
    EXPECT_TRUE(fs::is_symlink(home / ".zshrc"));
    EXPECT_EQ(read_file(home / "dotfiles/zshrc"), "setopt autocd\n\n" + block({kWork}));
    ASSERT_TRUE(remove_zsh_alias_line("claude-work"));
    EXPECT_TRUE(fs::is_symlink(home / ".zshrc"));
    EXPECT_EQ(read_file(home / "dotfiles/zshrc"), "setopt autocd\n");
}

TEST(ZshAliasFile, FailsWithTheseTextsAndKeepsTheFile) {
    TempHome home;
    const fs::path rc = home / ".zshrc";
    write_file(rc, "bad \xFF byte\n");
    for (int op = 0; op < 2; ++op) {
        const std::string error = op == 0 ? error_of(write_zsh_alias_block("claude-w", "/x"))
                                          : error_of(remove_zsh_alias_line("claude-w"));
        EXPECT_EQ(error, "Read " + rc.string() + ": stream did not contain valid UTF-8");
        EXPECT_EQ(read_file(rc), "bad \xFF byte\n");
    }

    fs::remove(rc);
    fs::create_directories(rc);
    EXPECT_EQ(error_of(write_zsh_alias_block("claude-w", "/x")),
              "Read " + rc.string() + ": Is a directory (os error 21)");

    // A folder where the temporary file goes: the write fails, the file stays.
    fs::remove(rc);
    write_file(rc, "setopt autocd\n");
    write_file(home / "..zshrc.tmp/inside", "");
    EXPECT_EQ(error_of(write_zsh_alias_block("claude-w", "/x")),
              "Write " + rc.string() + ": Is a directory (os error 21)");
    EXPECT_EQ(read_file(rc), "setopt autocd\n");

    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(error_of(write_zsh_alias_block("claude-w", "/x")), "HOME is not set");
    EXPECT_EQ(error_of(remove_zsh_alias_line("claude-w")), "HOME is not set");
}

}  // namespace
}  // namespace tandrel::profiles
