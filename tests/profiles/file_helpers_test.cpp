/*
 * Tests the profile file helpers: environment path lookups, removal and copying that treat links
 * as links, writes to a sibling temporary followed by rename, JSON reading and layout, temporary
 * names, link checks, project id checks and time formatting. Each test builds a tree under a
 * TempHome, whose set_env changes HOME and XDG variables for that test only. Errors are compared
 * as whole strings, many ending in the OS text and "(os error N)". Several cases plant links at a
 * target or a temporary name to show that writes replace the link and leave what it points to
 * unchanged.
 */
#include "profiles/file_helpers.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::make_link;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

// Uses lstat so a link reports its own mode, not its target's. The 07777 mask keeps the
// permission, setuid, setgid and sticky bits and drops the file type bits.
mode_t mode_of(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(ConfigHome, ReadsXdgThenHome) {
    TempHome home;
    home.set_env("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(config_home()->native(), "/cfg");
    // An empty XDG_CONFIG_HOME counts as unset, so the result falls back to HOME/.config.
    home.set_env("XDG_CONFIG_HOME", "");
    EXPECT_EQ(config_home()->native(), (home / ".config").native());
    home.set_env("XDG_CONFIG_HOME", "/cfg");
    // XDG_CONFIG_HOME is set again here, yet the call still fails, so config_home needs HOME even
    // when XDG is present.
    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(config_home().error(), "HOME is not set");
}

TEST(ExpandTilde, OnlyALeadingTildeSlash) {
    TempHome home;
    home.set_env("HOME", "/Users/a");
    EXPECT_EQ(expand_tilde("~/.claude").native(), "/Users/a/.claude");
    // Only a leading "~/" expands: a bare "~", "~user" forms and a tilde mid-path come back
    // unchanged.
    for (const char* same : {"~", "~other/x", "/abs/~/x"}) EXPECT_EQ(expand_tilde(same).native(), same);
    home.set_env("HOME", std::nullopt);
    // Without HOME the path is returned as given rather than as an error.
    EXPECT_EQ(expand_tilde("~/.claude").native(), "~/.claude");
}

TEST(RealDirOf, ResolvesThroughTheParentWhenTheLeafIsMissing) {
    TempHome home;
    fs::create_directories(home / "real");
    make_link(home.path() / "real", home / "via");
    const auto canon = fs::canonical(home / "real");
    EXPECT_EQ(real_dir_of(home / "via")->native(), canon.native());
    // The leaf "new" does not exist, so the parent is resolved through the link and the leaf is
    // appended to the canonical parent.
    EXPECT_EQ(real_dir_of(home / "via/new")->native(), (canon / "new").native());
    // If the parent is missing too, nothing can be resolved and the result is an error.
    EXPECT_FALSE(real_dir_of(home / "missing/new"));
    EXPECT_EQ(real_dir_of("/")->native(), "/");
    EXPECT_FALSE(real_dir_of(""));
}

TEST(RemovePath, NeverFollowsLinks) {
    TempHome home;
    // Removing a path that does not exist counts as success.
    EXPECT_TRUE(remove_path(home / "missing"));

    write_file(home / "other/keep.txt", "keep");
    make_link((home / "other").string(), home / "link-to-dir");
    // Removing a link to a folder deletes only the link; keep.txt in the folder it names survives.
    ASSERT_TRUE(remove_path(home / "link-to-dir"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "link-to-dir")));
    EXPECT_EQ(read_file(home / "other/keep.txt"), "keep");

    write_file(home / "tree/a.txt", "a");
    make_link((home / "other").string(), home / "tree/inner");
    // A recursive removal meets the link tree/inner and deletes the link without descending into
    // other/.
    ASSERT_TRUE(remove_path(home / "tree"));
    EXPECT_FALSE(fs::exists(home / "tree"));
    EXPECT_EQ(read_file(home / "other/keep.txt"), "keep");

    make_link("nowhere", home / "dangling");
    ASSERT_TRUE(remove_path(home / "dangling"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "dangling")));
}

// std::filesystem::remove_all("dir/.") empties the folder and then fails.
TEST(RemovePath, DotSuffixNamesTheFolderItself) {
    TempHome home;
    write_file(home / "dir/a.txt", "a");
    // A trailing "/." names the folder itself, and the whole folder goes, not only its contents.
    ASSERT_TRUE(remove_path((home / "dir").string() + "/."));
    EXPECT_FALSE(fs::exists(home / "dir"));

    write_file(home / "dir2/sub/a.txt", "a");
    const auto up = (home / "dir2/sub").string() + "/..";
    // A trailing ".." is refused with EINVAL before anything is removed, so a.txt is still there.
    EXPECT_EQ(remove_path(up).error(), "Remove " + up + ": Invalid argument (os error 22)");
    EXPECT_EQ(read_file(home / "dir2/sub/a.txt"), "a");
}

TEST(RemovePath, ReportsWhatItCannotRemove) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempHome home;
    write_file(home / "locked/a.txt", "a");
    // The folder keeps read and search but loses write, so unlinking a file inside it fails with
    // EACCES, and the error names the file, not the folder.
    fs::permissions(home / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const auto r = remove_path(home / "locked/a.txt");
    EXPECT_EQ(r.error(), "Remove " + (home / "locked/a.txt").string() +
                             ": Permission denied (os error 13)");
}

TEST(CopyDirRecursive, CopiesTreeAndRecreatesLinksAsLinks) {
    TempHome home;
    write_file(home / "src/a.txt", "a");
    write_file(home / "src/sub/b.txt", "b");
    // Owner read, write and execute gives 0700, which the copy must keep (checked below).
    fs::permissions(home / "src/a.txt", fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::owner_exec);
    make_link("../x", home / "src/rel");
    make_link("/nowhere/at/all", home / "src/dangling");
    // The source has a link where the target already holds a regular file. That entry is left as
    // it was and the copy still succeeds.
    make_link("elsewhere", home / "src/taken");
    write_file(home / "dst/taken", "already here");
    // Files only in the target stay, so the copy merges into the target rather than mirroring the
    // source.
    write_file(home / "dst/extra.txt", "stays");

    ASSERT_TRUE(copy_dir_recursive(home / "src", home / "dst"));
    EXPECT_EQ(read_file(home / "dst/a.txt"), "a");
    EXPECT_EQ(mode_of(home / "dst/a.txt"), 0700u);
    EXPECT_EQ(read_file(home / "dst/sub/b.txt"), "b");
    // Links are recreated with their stored text, relative or dangling, never resolved.
    EXPECT_EQ(fs::read_symlink(home / "dst/rel"), "../x");
    EXPECT_EQ(fs::read_symlink(home / "dst/dangling"), "/nowhere/at/all");
    EXPECT_EQ(read_file(home / "dst/taken"), "already here");  // skipped, copy still succeeds
    EXPECT_EQ(read_file(home / "dst/extra.txt"), "stays");
}

// A link planted in the target must be replaced, not written through.
TEST(CopyDirRecursive, NeverWritesThroughALinkAtTheTarget) {
    TempHome home;
    write_file(home / "src/file.txt", "new");
    write_file(home / "src/dir/inner.txt", "inner");
    write_file(home / "victim.txt", "precious");
    fs::create_directories(home / "victim-dir");
    make_link((home / "victim.txt").string(), home / "dst/file.txt");
    make_link((home / "victim-dir").string(), home / "dst/dir");

    ASSERT_TRUE(copy_dir_recursive(home / "src", home / "dst"));
    EXPECT_EQ(read_file(home / "victim.txt"), "precious");
    // An empty victim-dir shows that inner.txt was not written through the planted dst/dir link.
    EXPECT_TRUE(fs::is_empty(home / "victim-dir"));
    // Both planted links are replaced by a real file and a real folder.
    EXPECT_FALSE(fs::is_symlink(home / "dst/file.txt"));
    EXPECT_EQ(read_file(home / "dst/file.txt"), "new");
    EXPECT_FALSE(fs::is_symlink(home / "dst/dir"));
    EXPECT_EQ(read_file(home / "dst/dir/inner.txt"), "inner");
}

TEST(CopyDirRecursive, FollowsASourceLinkAndReportsErrors) {
    TempHome home;
    write_file(home / "real/a.txt", "a");
    make_link((home / "real").string(), home / "via");
    // A link at the source root is followed, so its target's contents are copied.
    ASSERT_TRUE(copy_dir_recursive(home / "via", home / "out"));
    EXPECT_EQ(read_file(home / "out/a.txt"), "a");

    EXPECT_EQ(copy_dir_recursive(home / "missing", home / "out2").error(),
              "Read source directory: No such file or directory (os error 2)");
    write_file(home / "blocker", "");
    // The target's parent is a regular file, so creating the target folder fails with ENOTDIR
    // (20).
    EXPECT_EQ(copy_dir_recursive(home / "real", home / "blocker/x").error(),
              "Create target directory: Not a directory (os error 20)");
    // A FIFO is neither a file nor a link. It fails the whole copy, and the error names the FIFO's
    // path.
    ASSERT_EQ(::mkfifo((home / "real/fifo").c_str(), 0600), 0);
    EXPECT_EQ(copy_dir_recursive(home / "real", home / "out3").error(),
              "Copy " + (home / "real/fifo").string() +
                  ": the source path is neither a regular file nor a symlink to a regular file");
}

// Each test gets a fresh TempHome as its root.
class AtomicWrite : public ::testing::Test {
protected:
    TempHome home;
};

TEST_F(AtomicWrite, CreatesParentsAndLeavesNoTemporary) {
    const auto target = home / "a/b/c.toml";
    ASSERT_TRUE(write_string_atomically(target, "x = 1\n"));
    EXPECT_EQ(read_file(target), "x = 1\n");
    // The temporary is "." + file name + ".tmp" in the target's folder, and it is gone after a
    // successful rename.
    EXPECT_FALSE(fs::exists(home / "a/b/.c.toml.tmp"));
}

TEST_F(AtomicWrite, RenameFailureKeepsOldFileAndTemporary) {
    // A folder at the target cannot be replaced by a file.
    const auto target = home / "c.toml";
    // A non-empty folder at the target cannot be replaced by a file, so the rename fails.
    fs::create_directories(target / "old");
    const auto r = write_string_atomically(target, "new");
    EXPECT_EQ(r.error(), "Rename " + (home / ".c.toml.tmp").string() + " -> " + target.string() +
                             ": Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(target / "old"));
    // On rename failure the temporary keeps the new text and is not removed, so the data is not
    // lost.
    EXPECT_EQ(read_file(home / ".c.toml.tmp"), "new");
}

TEST_F(AtomicWrite, ReplacesALinkAndLeavesItsTarget) {
    write_file(home / "real.json", "old");
    make_link((home / "real.json").string(), home / "link.json");
    ASSERT_TRUE(write_string_atomically(home / "link.json", "new"));
    EXPECT_FALSE(fs::is_symlink(home / "link.json"));
    EXPECT_EQ(read_file(home / "link.json"), "new");
    // The rename replaces the link itself, and real.json keeps its old text.
    EXPECT_EQ(read_file(home / "real.json"), "old");
}

// A planted link at the temporary name must not redirect the write.
TEST_F(AtomicWrite, StaleTemporaryIsNeverWrittenThrough) {
    write_file(home / "victim", "precious");
    // The stale link sits exactly at the temporary name the writer uses for c.json.
    make_link((home / "victim").string(), home / ".c.json.tmp");
    ASSERT_TRUE(write_string_atomically(home / "c.json", "{}"));
    EXPECT_EQ(read_file(home / "victim"), "precious");
    EXPECT_EQ(read_file(home / "c.json"), "{}");
}

TEST_F(AtomicWrite, KeepsTheModeOfTheFileItReplaces) {
    write_file(home / "secret.json", "{}");
    fs::permissions(home / "secret.json", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(write_string_atomically(home / "secret.json", "{\"a\": 1}"));
    // Replacing an existing file keeps its 0600 mode instead of applying the default for new
    // files.
    EXPECT_EQ(mode_of(home / "secret.json"), 0600u);

    // A new file gets 0600 only when private_to_user is asked for.
    ASSERT_TRUE(write_string_atomically(home / "fresh.json", "{}", NewFileMode::private_to_user));
    EXPECT_EQ(mode_of(home / "fresh.json"), 0600u);
}

TEST_F(AtomicWrite, PathsWithoutAUsableName) {
    // "/" has no file name to put beside a temporary, so it is refused before any I/O.
    EXPECT_EQ(write_string_atomically("/", "x").error(), "Invalid path: /");
    const std::string bad = (home / "bad\xff").string();
    // A name that is not valid UTF-8 is refused. The message shows the path in paths::display
    // form, not as raw bytes.
    EXPECT_EQ(write_string_atomically(bad, "x").error(), "Invalid path: " + paths::display(bad));
    write_file(home / "file", "");
    // Creating parents fails because one of them is a regular file, and the error names that
    // parent.
    EXPECT_EQ(write_string_atomically(home / "file/x.json", "x").error(),
              "Create " + (home / "file").string() + ": Not a directory (os error 20)");
}

TEST_F(AtomicWrite, JsonDocumentLayout) {
    ASSERT_TRUE(write_json_atomically(home / "empty.json", nlohmann::json::object()));
    // An empty object is written as "{}" on one line, with no trailing newline.
    EXPECT_EQ(read_file(home / "empty.json"), "{}");

    nlohmann::json v;
    v["b"] = 1;
    v["a"] = nlohmann::json::array();
    v["s"] = "q\"\\/\b\f\n\r\t\x01 h\xC3\xA9";
    ASSERT_TRUE(write_json_atomically(home / "v.json", v));
    EXPECT_EQ(read_file(home / "v.json"),
              "{\n  \"a\": [],\n  \"b\": 1,\n  \"s\": \"q\\\"\\\\/\\b\\f\\n\\r\\t\\u0001 h\xC3\xA9\"\n}");

    nlohmann::ordered_json ordered;
    ordered["z"] = 1;
    ordered["a"] = {{"k", "\xff"}};
    ASSERT_TRUE(write_json_atomically(home / "o.json", ordered));
    // ordered_json keeps insertion order, z before a. An invalid byte in a string is written as
    // the bytes EF BF BD instead of failing the write.
    EXPECT_EQ(read_file(home / "o.json"), "{\n  \"z\": 1,\n  \"a\": {\n    \"k\": \"\xEF\xBF\xBD\"\n  }\n}");
}

TEST(ReadJsonFileOrEmpty, MissingBlankAndParsed) {
    TempHome home;
    // A missing, empty or whitespace-only file reads as an empty JSON object, not an error.
    EXPECT_EQ(*read_json_file_or_empty(home / "missing.json"), nlohmann::json::object());
    write_file(home / "empty.json", "");
    EXPECT_EQ(*read_json_file_or_empty(home / "empty.json"), nlohmann::json::object());
    write_file(home / "blank.json", "\n  \n\t\n");
    EXPECT_EQ(*read_json_file_or_empty(home / "blank.json"), nlohmann::json::object());
    write_file(home / "array.json", " [1,2] \n");
    // Surrounding whitespace is allowed and a non-object document is returned as parsed.
    EXPECT_EQ(*read_json_file_or_empty(home / "array.json"), nlohmann::json::parse("[1,2]"));

    write_file(home / "brace.json", "{");
    const auto r = read_json_file_or_empty(home / "brace.json");
    EXPECT_TRUE(r.error().starts_with("Parse " + (home / "brace.json").string() + ": ")) << r.error();
    write_file(home / "trailing.json", "{} x");
    // Text after a complete document makes the parse fail.
    EXPECT_FALSE(read_json_file_or_empty(home / "trailing.json"));
    write_file(home / "latin1.json", "\"\xe9\"");
    EXPECT_EQ(read_json_file_or_empty(home / "latin1.json").error(),
              "Read " + (home / "latin1.json").string() + ": stream did not contain valid UTF-8");
    fs::create_directories(home / "dir.json");
    EXPECT_EQ(read_json_file_or_empty(home / "dir.json").error(),
              "Read " + (home / "dir.json").string() + ": Is a directory (os error 21)");
}

TEST(SiblingTemp, NamesBesideThePath) {
    // The name is ".tandrel-<tag>-tmp-<leaf>" placed in the path's parent folder.
    EXPECT_EQ(sibling_temp("/a/b", "link").native(), "/a/.tandrel-link-tmp-b");
    EXPECT_EQ(sibling_temp("b", "x").native(), ".tandrel-x-tmp-b");
    // "/" has no leaf, so "entry" stands in for it, and the parent becomes ".".
    EXPECT_EQ(sibling_temp("/", "x").native(), "./.tandrel-x-tmp-entry");
    // A trailing slash is ignored when taking the leaf, so "skills" is used and the temporary sits
    // beside that folder.
    EXPECT_EQ(sibling_temp("/a/skills/", "restore").native(), "/a/.tandrel-restore-tmp-skills");
}

TEST(LinkTests, IsRealFileAndPathPointsTo) {
    TempHome home;
    write_file(home / "p/target", "t");
    make_link("target", home / "p/link");
    make_link((home / "p/target").string(), home / "p/abs");
    // is_real_file is true only for a regular file reached without a link; links, folders and
    // missing paths are false.
    EXPECT_TRUE(is_real_file(home / "p/target"));
    EXPECT_FALSE(is_real_file(home / "p/link"));
    EXPECT_FALSE(is_real_file(home / "p"));
    EXPECT_FALSE(is_real_file(home / "missing"));

    // Relative link text "target" matches both the bare text and the absolute path it gives when
    // joined to the link's folder.
    EXPECT_TRUE(path_points_to(home / "p/link", home / "p/target"));
    EXPECT_TRUE(path_points_to(home / "p/link", "target"));
    // A trailing slash on the expected path still matches the absolute link text.
    EXPECT_TRUE(path_points_to(home / "p/abs", (home / "p/target").string() + "/"));
    // A regular file is never reported as pointing anywhere, even at itself.
    EXPECT_FALSE(path_points_to(home / "p/target", home / "p/target"));
    make_link("../p/target", home / "p/dotdot");
    EXPECT_FALSE(path_points_to(home / "p/dotdot", home / "p/target"));  // nothing resolved
}

TEST(SafeProjectId, SingleComponentsOnly) {
    // An id must be one non-empty path component: either slash kind and the names "." and ".." are
    // refused, while "...", leading dots and spaces are allowed.
    for (const char* bad : {"", "a/b", "a\\b", ".", ".."}) EXPECT_FALSE(safe_project_id(bad)) << bad;
    for (const char* good : {"...", "-Users-a-proj", ".hidden", "a b"})
        EXPECT_TRUE(safe_project_id(good)) << good;
}

TEST(HumanizeAgo, Boundaries) {
    // Times are Unix milliseconds; each case passes now minus the ages below.
    const std::int64_t now = 1'800'000'000'000;
    // Traced cases: 59'999 ms is still "59s", 60'000 is "1m" and 86'400'000 is "1d". 2'592'000'000
    // ms, which is 30 days, is the first "1mo". A negative age (a future time) gives "0s ago".
    const std::pair<std::int64_t, const char*> cases[] = {
        {59'999, "59s ago"},          {60'000, "1m ago"},   {3'599'999, "59m ago"},
        {86'400'000, "1d ago"},       {2'591'999'999, "29d ago"},
        {2'592'000'000, "1mo ago"},   {-5'000, "0s ago"},
    };
    for (const auto& [ago, text] : cases) EXPECT_EQ(humanize_ago(now - ago, now), text) << ago;
    // The one-argument form measures from the current clock.
    EXPECT_EQ(humanize_ago(now_unix_millis() - 3 * 86'400'000LL), "3d ago");
}

TEST(FormatUtc, PatternsWithMilliseconds) {
    // %3f gives the milliseconds as three digits, here 123.
    EXPECT_EQ(format_utc(1'765'776'298'123, "%Y%m%d-%H%M%S%3f"), "20251215-052458123");
    // 7 ms is zero-padded to "007".
    EXPECT_EQ(format_utc(7, "%Y-%m-%dT%H:%M:%S.%3fZ"), "1970-01-01T00:00:00.007Z");
    // -1 ms lies one millisecond before the epoch, so the millisecond field is 999 rather than -1.
    EXPECT_EQ(format_utc(-1, "%Y %3f"), "1969 999");
}

}  // namespace
}  // namespace tandrel
