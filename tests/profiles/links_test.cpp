/*
 * Tests the symlink helpers and the backup mover: making a link with its exact target text without
 * replacing anything, telling whether an entry itself is a link, hashing a link's resolved target,
 * comparing paths by component, merging a folder into a pool without overwriting, turning a
 * directory link into a real copy, and moving an entry into a stamped backup folder. Each test
 * builds its own TempHome so the files and links it makes stay apart, and errors are compared as
 * exact strings that end with the OS error number.
 */
#include "profiles/links.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "profiles/siphash.hpp"
#include "support/temp_home.hpp"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::make_link;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

// The target is stored as given even when nothing exists there. A file, a folder or a dangling
// link at the spot gives error 17 and is left as it was; a missing parent gives error 2 and is not
// created.
TEST(SymlinkPath, CreatesExactTextAndReplacesNothing) {
    TempHome home;
    ASSERT_TRUE(symlink_path("/owner/skills/x", home / "link"));
    EXPECT_EQ(fs::read_symlink(home / "link"), "/owner/skills/x");

    write_file(home / "file", "keep");
    fs::create_directories(home / "dir");
    make_link("nowhere", home / "dangling");
    for (const char* taken : {"file", "dir", "dangling"}) {
        const auto r = symlink_path("/t", home / taken);
        EXPECT_EQ(r.error(), "Link " + (home / taken).string() + " -> /t: File exists (os error 17)");
    }
    EXPECT_EQ(read_file(home / "file"), "keep");
    EXPECT_EQ(fs::read_symlink(home / "dangling"), "nowhere");
    EXPECT_EQ(symlink_path("/t", home / "no/parent").error(),
              "Link " + (home / "no/parent").string() + " -> /t: No such file or directory (os error 2)");
}

// Only the entry itself is tested, without following it: a dangling link counts, while a file, a
// folder and a missing path do not.
TEST(RootIsSymlinked, OnlyTheEntryItself) {
    TempHome home;
    make_link("nowhere", home / "dangling");
    write_file(home / "file", "");
    fs::create_directories(home / "dir");
    EXPECT_TRUE(root_is_symlinked(home / "dangling"));
    for (const char* no : {"file", "dir", "missing"}) EXPECT_FALSE(root_is_symlinked(home / no)) << no;
}

// An absolute and a relative link resolving to the same folder give the same 16-character digest,
// which equals digest_hex of the canonical target.
TEST(SymlinkTargetDigest, EqualForLinksToTheSameRealPath) {
    TempHome home;
    fs::create_directories(home / ".claude-x/projects");
    fs::create_directories(home / ".claude-y");
    fs::create_directories(home / ".claude-z");
    make_link((home / ".claude-x/projects").string(), home / ".claude-z/projects");
    make_link("../.claude-x/projects", home / ".claude-y/projects");
    const auto a = symlink_target_digest(home / ".claude-z/projects");
    const auto b = symlink_target_digest(home / ".claude-y/projects");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->size(), 16u);
    EXPECT_EQ(*a, digest_hex(fs::canonical(home / ".claude-x/projects").string()));

    make_link("/definitely/not/here", home / "dangling");
    write_file(home / "file", "");
    // No digest for a dangling link, a plain file, a plain folder or a missing path beneath a
    // link.
    for (const char* none : {"dangling", "file", ".claude-x", ".claude-z/projects/inner"})
        EXPECT_FALSE(symlink_target_digest(home / none)) << none;
}

// Trailing slashes, doubled slashes and . components are ignored, so /a/b/. matches /a//b; /a
// against /a/b is not flagged.
TEST(WouldCycleOrSelflink, ComparesComponents) {
    EXPECT_TRUE(would_cycle_or_selflink("/a/b", "/a/b/"));
    EXPECT_TRUE(would_cycle_or_selflink("/a/b/.", "/a//b"));
    EXPECT_FALSE(would_cycle_or_selflink("/a", "/a/b"));
}

TEST(MergeDirUnion, CopiesOnlyWhatThePoolLacks) {
    TempHome home;
    write_file(home / "src/x/1.txt", "src1");
    write_file(home / "src/x/2.txt", "src2");
    write_file(home / "src/y/deep/3.txt", "src3");
    write_file(home / "pool/x/1.txt", "pool1");
    // Only x/2.txt and y/deep/3.txt are missing from the pool, so the count is 2; the pool's own
    // x/1.txt keeps its content and missing subfolders are made.
    EXPECT_EQ(*merge_dir_union(home / "src", home / "pool"), 2u);
    EXPECT_EQ(read_file(home / "pool/x/1.txt"), "pool1");
    EXPECT_EQ(read_file(home / "pool/x/2.txt"), "src2");
    EXPECT_EQ(read_file(home / "pool/y/deep/3.txt"), "src3");
}

// A link already in the pool blocks the copy and leaves its target alone; a source holding only a
// link copies nothing and does not even create the pool.
TEST(MergeDirUnion, LinksAreNeverCopiedOrOverwritten) {
    TempHome home;
    write_file(home / "other.txt", "other");
    write_file(home / "src/a.txt", "src");
    make_link((home / "other.txt").string(), home / "pool/a.txt");
    EXPECT_EQ(*merge_dir_union(home / "src", home / "pool"), 0u);
    EXPECT_EQ(read_file(home / "other.txt"), "other");

    make_link((home / "other.txt").string(), home / "only-link/l");
    EXPECT_EQ(*merge_dir_union(home / "only-link", home / "pool2"), 0u);
    EXPECT_FALSE(fs::exists(home / "pool2"));
}

// The link is replaced by a copy of the folder it pointed to, and the original keeps its file. The
// result says whether anything changed: false for a real folder, true for a dangling link, which
// is just removed.
TEST(MakeDirSymlinkIndependent, LinkBecomesARealCopy) {
    TempHome home;
    write_file(home / "owner/a.txt", "a");
    make_link((home / "owner").string(), home / "target");
    EXPECT_TRUE(*make_dir_symlink_independent(home / "target"));
    EXPECT_FALSE(fs::is_symlink(home / "target"));
    EXPECT_EQ(read_file(home / "target/a.txt"), "a");
    EXPECT_EQ(read_file(home / "owner/a.txt"), "a");

    EXPECT_FALSE(*make_dir_symlink_independent(home / "owner"));
    make_link("nowhere", home / "dangling");
    EXPECT_TRUE(*make_dir_symlink_independent(home / "dangling"));
    // symlink_status looks at the link itself, so this shows the dangling link is gone, not merely
    // still dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "dangling")));
}

// Copying a folder into a link that lives inside it would never end.
TEST(MakeDirSymlinkIndependent, RefusesALinkToItsOwnFolderOrAnAncestor) {
    TempHome home;
    write_file(home / "a/b/file.txt", "x");
    // .. and . resolve to a/ and a/b, both of which contain the link; after the refusal the link
    // must still be there.
    make_link("..", home / "a/b/up");
    make_link(".", home / "a/b/self");
    for (const char* link : {"a/b/up", "a/b/self"}) {
        const auto r = make_dir_symlink_independent(home / link);
        ASSERT_FALSE(r) << link;
        EXPECT_TRUE(r.error().starts_with("Cannot make " + (home / link).string() + " independent"))
            << r.error();
        EXPECT_TRUE(fs::is_symlink(home / link));
    }
}

// A missing source returns an empty optional and creates no backup base. Otherwise the entry moves
// to the backups folder under base, into a folder named label, eight digits and nine digits,
// keeping its own name.
TEST(BackupExistingPath, MovesIntoAStampedFolder) {
    TempHome home;
    EXPECT_EQ(*backup_existing_path(home / "missing", home / "base", "x"), std::nullopt);
    EXPECT_FALSE(fs::exists(home / "base"));

    write_file(home / "settings.json", "{}");
    const auto moved = *backup_existing_path(home / "settings.json", home / "base", "sessions");
    ASSERT_TRUE(moved);
    EXPECT_FALSE(fs::exists(home / "settings.json"));
    EXPECT_EQ(read_file(*moved), "{}");
    const auto folder = moved->parent_path();
    EXPECT_EQ(folder.parent_path(), home / "base/Orvane Backups");
    EXPECT_TRUE(std::regex_match(folder.filename().string(),
                                 std::regex("sessions-[0-9]{8}-[0-9]{9}")))
        << folder;
    EXPECT_EQ(moved->filename(), "settings.json");

    make_link("nowhere", home / "dangling");
    // A dangling link is moved as a link, its target text unchanged.
    const auto link = *backup_existing_path(home / "dangling", home / "base", "l");
    EXPECT_EQ(fs::read_symlink(*link), "nowhere");
}

// Five backups of one name in quick succession each land in a separate place with their own
// content, so a clash within one stamp never overwrites.
TEST(BackupExistingPath, SameNameTwiceKeepsBoth) {
    TempHome home;
    std::vector<fs::path> places;
    for (int i = 0; i < 5; ++i) {
        write_file(home / "projects", std::to_string(i));
        places.push_back(**backup_existing_path(home / "projects", home / "base", "projects"));
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(read_file(places[static_cast<size_t>(i)]), std::to_string(i));
}

// Two names may or may not share a stamp; when they do they share one folder, and either way both
// contents survive.
TEST(BackupExistingPath, DifferentNamesShareTheMillisecondFolder) {
    TempHome home;
    write_file(home / "a", "a");
    write_file(home / "b", "b");
    const auto a = **backup_existing_path(home / "a", home / "base", "same");
    const auto b = **backup_existing_path(home / "b", home / "base", "same");
    if (a.parent_path() == b.parent_path()) {
        EXPECT_EQ(a.filename(), "a");  // within one millisecond: one folder, both entries
    }
    EXPECT_EQ(read_file(a), "a");
    EXPECT_EQ(read_file(b), "b");
}

// A label taken from a file name must not lead the backup elsewhere.
TEST(BackupExistingPath, LabelsStayOneComponent) {
    TempHome home;
    const std::string bad_name = "bad\xff";
    // Each label would climb out or split into folders, yet every backup must sit exactly two
    // levels below the backups folder, and nothing may appear at home/escape.
    for (const char* label : {"../../escape", "..", ".", "a/b"}) {
        write_file(home / bad_name, label);
        const auto moved = **backup_existing_path(home / bad_name, home / "base", label);
        EXPECT_TRUE(paths::starts_with(moved, home / "base/Orvane Backups")) << moved;
        EXPECT_EQ(moved.parent_path().parent_path(), home / "base/Orvane Backups") << moved;
        EXPECT_EQ(read_file(moved), label);
    }
    EXPECT_FALSE(fs::exists(home / "escape"));
}

// A file where the backups folder must go fails the backup with error 20 before anything moves, so
// the item is still in place.
TEST(BackupExistingPath, Failures) {
    TempHome home;
    write_file(home / "item", "x");
    write_file(home / "base/Orvane Backups", "a file, not a folder");
    EXPECT_EQ(backup_existing_path(home / "item", home / "base", "x").error(),
              "Create backup directory: Not a directory (os error 20)");
    EXPECT_EQ(read_file(home / "item"), "x");
}

}  // namespace
}  // namespace tandrel
