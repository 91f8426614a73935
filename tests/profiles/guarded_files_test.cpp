/*
 * Tests the guard that decides which paths the profile editor may read, write or delete.
 * guarded_file_path resolves a path's parent through links. It then admits the file if it lies in
 * a Claude/Codex profile folder, or if it is a CLAUDE.md or AGENTS-style file under the home and
 * outside hidden folders. read_text_file, write_text_file and delete_content_path build on that
 * check. GuardHome provides profile folders, hidden folders, a link to /etc and a link to a folder
 * outside the home. Each refusal is compared as its full text.
 */
#include "profiles/guarded_files.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using testing::make_link;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

// A home with the folders the cases need; paths are given relative to it.
struct GuardHome {
    TempHome home;
    // The canonical home is needed because the expected paths are resolved ones. It relies on home
    // being declared above so that it already exists.
    std::string h = fs::canonical(home.path()).string();
    fs::path outside;  // a folder outside the home

    GuardHome() {
        // mkdtemp makes a uniquely named folder outside the home so that "outside your home
        // directory" cases have a real place to resolve to.
        std::string tmpl = (fs::temp_directory_path() / "tandrel-outside-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        outside = fs::canonical(tmpl);
        for (const char* dir :
             {".claude-work/agents", ".codex", ".claude/skills/demo", "code/app", "code/.hidden",
              "Library/.x", "Library/Application Support/Claude-Work", ".ssh"})
            fs::create_directories(home / dir);
        // A link inside a profile folder that leads to a system folder.
        make_link("/etc", home / ".claude/etc");
        // A home-level link that leads to the outside folder.
        make_link(outside.string(), home / ".claude-ext");
    }
    ~GuardHome() {
        std::error_code ec;
        // The outside folder is not under the home, so it is removed here; errors are ignored
        // through ec.
        fs::remove_all(outside, ec);
    }
    // Joins by plain text, so "..", "//" and "." reach the guard unchanged.
    std::string at(const std::string& rel) const { return h + "/" + rel; }
};

TEST(GuardedFilePath, AdmitsProfileFilesAndMemoryFiles) {
    GuardHome g;
    write_file(g.home / "code/real-claude.md", "x");
    // This CLAUDE.md is a link to a file outside any profile, yet it is admitted because it sits
    // in a profile folder.
    make_link(g.at("code/real-claude.md"), g.home / ".claude/CLAUDE.md");
    const std::pair<std::string, std::string> cases[] = {
        {".claude-work/agents/notes.md", ".claude-work/agents/notes.md"},
        {".codex/config.toml", ".codex/config.toml"},
        {".claude/CLAUDE.md", ".claude/CLAUDE.md"},  // a link, but in a profile folder
        {"code/app/CLAUDE.md", "code/app/CLAUDE.md"},
        {"CLAUDE.md", "CLAUDE.md"},
        {"code/app/AGENTS.local.md", "code/app/AGENTS.local.md"},
        {"Library/Application Support/Claude-Work/CLAUDE.md",
         "Library/Application Support/Claude-Work/CLAUDE.md"},
        {".claude/../code/CLAUDE.md", "code/CLAUDE.md"},
        {".claude-work//agents/./notes.md", ".claude-work/agents/notes.md"},
    };
    for (const auto& [input, resolved] : cases) {
        const auto r = guarded_file_path(g.at(input));
        ASSERT_TRUE(r) << input << ": " << r.error();
        // The result is the resolved path, with "..", "." and doubled slashes removed:
        // ".claude/../code/CLAUDE.md" gives code/CLAUDE.md.
        EXPECT_EQ(r->native(), g.at(resolved)) << input;
    }
}

TEST(GuardedFilePath, RefusesEverythingElseWithItsText) {
    GuardHome g;
    write_file(g.home / "code/real.md", "x");
    // A link named CLAUDE.md in an ordinary folder is what makes the "follow symlink" refusal
    // below.
    make_link(g.at("code/real.md"), g.home / "code/app/CLAUDE.md");
    const auto not_profile = [](const std::string& p) {
        return "Refusing to touch " + p + " — not inside a Claude/Codex profile directory.";
    };
    const auto outside_home = [](const std::string& p) {
        return "Refusing to touch " + p + " — outside your home directory.";
    };
    const auto hidden = [](const std::string& p) {
        return "Refusing to touch " + p + " — inside a hidden directory.";
    };
    const std::string out = g.outside.string();
    const std::pair<std::string, std::string> cases[] = {
        {g.at(".claude.json"), not_profile(g.at(".claude.json"))},
        {g.at("code/app/claude.md"), not_profile(g.at("code/app/claude.md"))},
        {out + "/CLAUDE.md", outside_home(out + "/CLAUDE.md")},
        {out + "/notes.txt", not_profile(out + "/notes.txt")},
        // A link below a profile folder that leads out of it is judged where it leads.
        {g.at(".claude/etc/hosts"), not_profile(g.at(".claude/etc/hosts"))},
        {g.at(".claude-ext/notes.md"), not_profile(g.at(".claude-ext/notes.md"))},
        {g.at(".claude-ext/CLAUDE.md"), outside_home(g.at(".claude-ext/CLAUDE.md"))},
        {g.at("code/.hidden/AGENTS.md"), hidden(g.at("code/.hidden/AGENTS.md"))},
        {g.at("Library/.x/CLAUDE.md"), hidden(g.at("Library/.x/CLAUDE.md"))},
        {g.at(".claude/../.ssh/AGENTS.md"), hidden(g.at(".claude/../.ssh/AGENTS.md"))},
        {g.at("Library/Application Support/Claude-Work/config.json"),
         not_profile(g.at("Library/Application Support/Claude-Work/config.json"))},
        {g.at("code/app/CLAUDE.md"),
         "Refusing to follow symlink " + g.at("code/app/CLAUDE.md") + "."},
        {g.at("nowhere/CLAUDE.md"),
         "Resolve " + g.at("nowhere") + ": No such file or directory (os error 2)"},
        {"CLAUDE.md", "Resolve : No such file or directory (os error 2)"},
        // The profile folders themselves, however they are written, are no file in them.
        {g.at(".claude"), not_profile(g.at(".claude"))},
        {g.at(".claude/"), not_profile(g.at(".claude/"))},
        {g.at(".claude/."), not_profile(g.at(".claude/."))},
        {g.at(".claude/skills/../.."), "Path has no file name."},
        {g.at(".claude/.."), "Path has no file name."},
        {"/", "Path has no parent directory."},
        {"", "Path has no parent directory."},
    };
    for (const auto& [input, text] : cases) {
        const auto r = guarded_file_path(input);
        ASSERT_FALSE(r) << input << " gave " << r->native();
        EXPECT_EQ(r.error(), text) << input;
    }
    g.home.set_env("HOME", std::nullopt);
    // With HOME unset, even a proper profile file is refused.
    EXPECT_EQ(guarded_file_path(g.at(".claude/CLAUDE.md")).error(), "HOME is not set");
}

TEST(ReadTextFile, ReadsAdmittedFilesAndReportsTheRest) {
    GuardHome g;
    // An admitted file that does not exist reads as an empty string.
    EXPECT_EQ(read_text_file(g.at(".claude/CLAUDE.md")), "");
    write_file(g.home / ".claude/real.md", "shared text");
    make_link(g.at(".claude/real.md"), g.home / ".claude-work/CLAUDE.md");
    // Reading follows a link in a profile folder to the file it names.
    EXPECT_EQ(read_text_file(g.at(".claude-work/CLAUDE.md")), "shared text");
    EXPECT_EQ(read_text_file(g.at(".claude/skills/demo")).error(),
              "Read " + g.at(".claude/skills/demo") + ": Is a directory (os error 21)");
    write_file(g.home / ".codex/AGENTS.md", "bad \xff byte");
    // Text that is not UTF-8 is an error, not a lossy read.
    EXPECT_EQ(read_text_file(g.at(".codex/AGENTS.md")).error(),
              "Read " + g.at(".codex/AGENTS.md") + ": stream did not contain valid UTF-8");
    EXPECT_EQ(read_text_file(g.at(".claude.json")).error(),
              "Refusing to touch " + g.at(".claude.json") +
                  " — not inside a Claude/Codex profile directory.");
}

TEST(WriteTextFile, ReplacesTheRealFileAndNeverALink) {
    GuardHome g;
    ASSERT_TRUE(write_text_file(g.at("code/app/CLAUDE.md"), "new\nfile"));
    EXPECT_EQ(read_file(g.home / "code/app/CLAUDE.md"), "new\nfile");

    write_file(g.home / ".claude/CLAUDE.md", "old");
    ::chmod((g.home / ".claude/CLAUDE.md").c_str(), 0600);
    ASSERT_TRUE(write_text_file(g.at(".claude/CLAUDE.md"), "edited"));
    EXPECT_EQ(read_file(g.home / ".claude/CLAUDE.md"), "edited");
    struct stat st;
    ASSERT_EQ(::stat((g.home / ".claude/CLAUDE.md").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    make_link(g.at(".claude/CLAUDE.md"), g.home / ".claude-work/CLAUDE.md");
    // A leaf that is itself a link is refused, and its target keeps its text. Only the file's own
    // link status is checked.
    EXPECT_EQ(write_text_file(g.at(".claude-work/CLAUDE.md"), "lost?").error(),
              "This file is shared (a symlink) — un-share it first to edit it independently.");
    EXPECT_EQ(read_file(g.home / ".claude/CLAUDE.md"), "edited");

    // A skill folder shared by link: saving through it changes the one real file.
    write_file(g.home / ".claude/skills/demo/SKILL.md", "v1");
    fs::create_directories(g.home / ".claude-work/skills");
    make_link(g.at(".claude/skills/demo"), g.home / ".claude-work/skills/demo");
    // The link here is a parent folder, not the leaf, so the write goes through to the real
    // SKILL.md and the folder link stays.
    ASSERT_TRUE(write_text_file(g.at(".claude-work/skills/demo/SKILL.md"), "v2"));
    EXPECT_EQ(read_file(g.home / ".claude/skills/demo/SKILL.md"), "v2");
    EXPECT_TRUE(fs::is_symlink(g.home / ".claude-work/skills/demo"));

    EXPECT_EQ(write_text_file(g.at(".claude/etc/hosts"), "x").error(),
              "Refusing to touch " + g.at(".claude/etc/hosts") +
                  " — not inside a Claude/Codex profile directory.");
}

TEST(WriteTextFile, AFailedWriteKeepsTheOldText) {
    GuardHome g;
    write_file(g.home / ".claude/CLAUDE.md", "old");
    // The writer's temporary name is taken by a folder it must not remove.
    write_file(g.home / ".claude/.CLAUDE.md.tmp/keep", "k");
    // The failure is reported as a Write error on the target, the old text stays and the blocking
    // folder is not removed.
    EXPECT_EQ(write_text_file(g.at(".claude/CLAUDE.md"), "new").error(),
              "Write " + g.at(".claude/CLAUDE.md") + ": Is a directory (os error 21)");
    EXPECT_EQ(read_file(g.home / ".claude/CLAUDE.md"), "old");
    EXPECT_EQ(read_file(g.home / ".claude/.CLAUDE.md.tmp/keep"), "k");

    // A folder at the path itself: the rename fails and no temporary stays.
    EXPECT_EQ(write_text_file(g.at(".claude/skills/demo"), "x").error(),
              "Write " + g.at(".claude/skills/demo") + ": Is a directory (os error 21)");
    // Unlike write_string_atomically, this wrapper leaves no ".demo.tmp" after a failed rename.
    EXPECT_FALSE(fs::exists(g.home / ".claude/skills/.demo.tmp"));
    EXPECT_TRUE(fs::is_directory(g.home / ".claude/skills/demo"));
}

TEST(DeleteContentPath, RemovesOnlyWhatStandsInAGuardedFolder) {
    GuardHome g;
    write_file(g.home / ".claude-work/skills/demo/SKILL.md", "s");
    ASSERT_TRUE(delete_content_path(g.at(".claude-work/skills/demo")));
    EXPECT_FALSE(fs::exists(g.home / ".claude-work/skills/demo"));
    // Deleting a path that is already gone counts as success.
    EXPECT_TRUE(delete_content_path(g.at(".claude-work/skills/demo")));  // already gone

    write_file(g.home / ".claude/real.md", "target");
    make_link(g.at(".claude/real.md"), g.home / ".claude/CLAUDE.md");
    // A link is deleted as a link, and the file it names keeps its text.
    ASSERT_TRUE(delete_content_path(g.at(".claude/CLAUDE.md")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(g.home / ".claude/CLAUDE.md")));
    EXPECT_EQ(read_file(g.home / ".claude/real.md"), "target");

    // A linked folder in a profile goes as a link; what it points to stays.
    make_link(g.h, g.home / ".claude-work/home-link");
    ASSERT_TRUE(delete_content_path(g.at(".claude-work/home-link")));
    EXPECT_TRUE(fs::is_directory(g.home / ".claude-work/agents"));
}

TEST(DeleteContentPath, NeverRemovesAProfileRootOrAnythingOutside) {
    GuardHome g;
    write_file(g.home / ".claude/settings.json", "{}");
    write_file(g.home / ".codex-2/config.toml", "");
    write_file(g.home / "Library/Application Support/Claude-Work/config.json", "{}");
    write_file(g.outside / "CLAUDE.md", "outside");
    write_file(g.home / ".ssh/id", "key");
    // Each input is refused: profile roots in any spelling, including a numbered .codex-2 and the
    // desktop app folder, links leading out, hidden folders, the outside folder, the home itself
    // and "/".
    for (const std::string& input : std::vector<std::string>{
             g.at(".claude"), g.at(".claude/"), g.at(".claude/."), g.at(".claude//./"),
             g.at(".claude/skills/.."), g.at(".claude/skills/../.."), g.at(".codex-2"),
             g.at(".claude-work/agents/../../.codex-2"),
             g.at("Library/Application Support/Claude-Work"), g.at(".claude/etc/hosts"),
             g.at(".claude/../.ssh/id"), g.at(".claude-ext/CLAUDE.md"),
             (g.outside / "CLAUDE.md").string(), g.h, g.h + "/", std::string("/")}) {
        EXPECT_FALSE(delete_content_path(input)) << input;
    }
    // Every file set up above, and /etc/hosts reached through the link, still exists after all the
    // refusals.
    EXPECT_EQ(read_file(g.home / ".claude/settings.json"), "{}");
    EXPECT_TRUE(fs::exists(g.home / ".claude/skills/demo"));
    EXPECT_TRUE(fs::exists(g.home / ".codex-2/config.toml"));
    EXPECT_TRUE(fs::exists(g.home / "Library/Application Support/Claude-Work/config.json"));
    EXPECT_EQ(read_file(g.outside / "CLAUDE.md"), "outside");
    EXPECT_EQ(read_file(g.home / ".ssh/id"), "key");
    EXPECT_TRUE(fs::exists("/etc/hosts"));
}

}  // namespace
}  // namespace tandrel::profiles
