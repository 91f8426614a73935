/*
 * Covers the snapshot store: id formatting and sanitizing, the manifest and data tree written by
 * create_snapshot_protecting, how snapshot_copy handles depth, link cycles and odd files, pruning
 * to fifteen snapshots, and list_snapshots. Each snapshot is one folder under the store root,
 * holding manifest.json and a data tree laid out as kind/sanitized install id/rel, and the folders
 * are created with mode 0700. Pruning counts folders that hold a manifest file, while listing
 * keeps only manifests that parse. The process-wide atomic snapshot_id_sequence supplies the last
 * four digits of every id and advances even when an attempt fails.
 */
#include "snapshots/store.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "snapshots/copy.hpp"
#include "snapshots/fixture.hpp"

namespace tandrel::snapshots {
namespace {

using namespace testing;

// lstat reports a link's own mode. Masking with 07777 keeps the permission and special bits and
// drops the file type.
mode_t mode_of(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Only the paths of a describe_tree map, for tests where contents do not matter.
std::vector<std::string> keys(const std::map<std::string, std::string>& m) {
    std::vector<std::string> out;
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}

TEST(SnapshotId, TimeInMillisecondsThenFourDigitsOfTheCounter) {
    const std::int64_t t = 1735787045006;  // 2025-01-02T03:04:05.006Z
    // The counter is taken modulo 10000: 10000 gives 0000 and 123457 gives 3457.
    EXPECT_EQ(format_snapshot_id(t, 0), "20250102-030405006-0000");
    EXPECT_EQ(format_snapshot_id(t, 42), "20250102-030405006-0042");
    EXPECT_EQ(format_snapshot_id(t, 10000), "20250102-030405006-0000");
    EXPECT_EQ(format_snapshot_id(t, 123457), "20250102-030405006-3457");

    // The sequence is global, so its value is read first to know which suffix the next id must
    // carry.
    const std::uint64_t first = snapshot_id_sequence.load();
    const std::string id = snapshot_dir_id();
    EXPECT_TRUE(id.ends_with(fmt::format("-{:04}", first % 10000))) << id;
    EXPECT_EQ(id.size(), std::string("20250102-030405006-0000").size());
    std::string again;
    // These calls use the counter values first+1 through first+10000, and first+10000 leaves the
    // same remainder modulo 10000 as first, so the last suffix repeats.
    for (int i = 0; i < 10000; ++i) again = snapshot_dir_id();
    EXPECT_EQ(again.substr(again.size() - 5), id.substr(id.size() - 5));
}

TEST(SnapshotId, AFailedAttemptStillTakesACounterValue) {
    TempHome home;
    home.set_env("HOME", std::nullopt);
    const std::uint64_t before = snapshot_id_sequence.load();
    const auto m = create_snapshot_protecting("manual", "l", std::nullopt, global_sources_only);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), "HOME is not set");
    // The counter moved by one even though the snapshot failed on HOME, so it is drawn before HOME
    // is checked.
    EXPECT_EQ(snapshot_id_sequence.load(), before + 1);
}

TEST(SanitizeSnapshotId, OneUnderscorePerCharacterOutsideTheSafeSet) {
    // Letters, digits, ".", "-" and "_" pass unchanged. Any other character becomes one
    // underscore: a two-byte UTF-8 sequence gives one "_", two three-byte sequences give two, and
    // each invalid byte gives one. ".." and the empty string come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"profile:work", "profile_work"},
        {"disk:work", "disk_work"},
        {"A.b-c_9", "A.b-c_9"},
        {"a b/c\\d", "a_b_c_d"},
        {"caf\xc3\xa9", "caf_"},
        {"\xe6\x97\xa5\xe6\x9c\xac", "__"},
        {"\xf0\x9f\x98\x80x", "_x"},
        {"a\xff\xfe", "a__"},
        {"..", ".."},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_snapshot_id(in), out) << in;
}

TEST(CreateSnapshot, CapturesEveryCaseIntoTheManifestAndDataTree) {
    TempHome home;
    build_capture_home(home);
    const auto m =
        create_snapshot_protecting("manual", "Manual backup", std::nullopt, capture_lister(home));
    ASSERT_TRUE(m) << m.error();
    const std::string h = home.path().string();

    // Builds an expected entry. live_path is root/rel and snapshot_rel is kind/sanitized id/rel.
    // was_symlink is true exactly when a link text is given, and that text is stored as written,
    // relative or absolute.
    const auto entry = [](std::string kind, std::string id, std::string name, std::string root,
                          std::string rel, std::optional<std::string> link) {
        return BackupEntry{kind,
                           id,
                           name,
                           rel,
                           root + "/" + rel,
                           kind + "/" + sanitize_snapshot_id(id) + "/" + rel,
                           link.has_value(),
                           link};
    };
    // Entries follow source order, then item order. Items that do not exist are left out; for
    // example, the work profile has no settings.json entry.
    const std::vector<BackupEntry> expected{
        entry("code", "default", "Default", h + "/.claude", "projects", {}),
        entry("code", "default", "Default", h + "/.claude", "skills", h + "/.claude-work/skills"),
        entry("code", "default", "Default", h + "/.claude", "CLAUDE.md", {}),
        entry("code", "default", "Default", h + "/.claude", "settings.json",
              "../shared/settings.json"),
        entry("code", "profile:work", "work", h + "/.claude-work", "projects", {}),
        entry("code", "profile:work", "work", h + "/.claude-work", "skills", {}),
        entry("code", "profile:work", "work", h + "/.claude-work", "CLAUDE.md",
              "/nowhere/CLAUDE.md"),
        entry("codex", "default", "Default", h + "/.codex", "sessions", {}),
        entry("codex", "default", "Default", h + "/.codex", "AGENTS.md", {}),
        entry("codex", "default", "Default", h + "/.codex", "config.toml", {}),
        entry("desktop", "default", "default", h + "/" + desktop_dir, "Claude Extensions", {}),
        entry("global", "registry", "Profiles registry", h + "/.config/orvane", "profiles.json",
              {}),
        entry("global", "claude-json", "Claude global config", h, ".claude.json", {}),
    };
    // Compared as JSON text, so the field names and field order of the serialized entries are
    // pinned down as well.
    EXPECT_EQ(nlohmann::ordered_json(m->entries).dump(2), nlohmann::ordered_json(expected).dump(2));
    EXPECT_EQ(m->reason, "manual");
    EXPECT_EQ(m->label, "Manual backup");
    // Twelve is the number of regular files in the data tree listed below; each one's bytes add up
    // to the 94.
    EXPECT_EQ(m->total_files, 12u);
    EXPECT_EQ(m->total_bytes, 94u);
    // Only a lower bound, because the real clock is used.
    EXPECT_GE(m->created_at_ms, 1735787045006);

    const fs::path folder = store_root(home) / m->id;
    // The manifest on disk is byte for byte what manifest_text produces for the returned manifest.
    EXPECT_EQ(read_file(folder / "manifest.json"), manifest_text(*m));
    EXPECT_EQ(mode_of(store_root(home)), 0700u);
    EXPECT_EQ(mode_of(folder), 0700u);

    // Links were followed: a linked item is a real copy of what it reached,
    // a dangling one left nothing.
    const fs::path data = folder / "data";
    // The work profile's projects folder is empty but kept. There is no data for its dangling
    // CLAUDE.md link.
    EXPECT_EQ(keys(describe_tree(data)),
              (std::vector<std::string>{
                  ".",
                  "code",
                  "code/default",
                  "code/default/CLAUDE.md",
                  "code/default/projects",
                  "code/default/projects/-h-app",
                  "code/default/projects/-h-app/s1.jsonl",
                  "code/default/projects/-h-app/sub",
                  "code/default/projects/-h-app/sub/s2.jsonl",
                  "code/default/settings.json",
                  "code/default/skills",
                  "code/default/skills/pdf",
                  "code/default/skills/pdf/SKILL.md",
                  "code/profile_work",
                  "code/profile_work/projects",
                  "code/profile_work/skills",
                  "code/profile_work/skills/pdf",
                  "code/profile_work/skills/pdf/SKILL.md",
                  "codex",
                  "codex/default",
                  "codex/default/AGENTS.md",
                  "codex/default/config.toml",
                  "codex/default/sessions",
                  "codex/default/sessions/2025",
                  "codex/default/sessions/2025/01",
                  "codex/default/sessions/2025/01/02",
                  "codex/default/sessions/2025/01/02/rollout-1.jsonl",
                  "desktop",
                  "desktop/default",
                  "desktop/default/Claude Extensions",
                  "desktop/default/Claude Extensions/ext.a",
                  "desktop/default/Claude Extensions/ext.a/manifest.json",
                  "global",
                  "global/claude-json",
                  "global/claude-json/.claude.json",
                  "global/registry",
                  "global/registry/profiles.json",
              }));
    for (const auto& e : expected) {
        // canonical would fail on the dangling link, so only linked CLAUDE.md entries are skipped.
        // The default CLAUDE.md is a plain file and is still compared.
        if (e.rel == "CLAUDE.md" && e.was_symlink) continue;
        // canonical resolves every link, so each copy is compared with what its link reached.
        EXPECT_EQ(describe_tree(data / e.snapshot_rel), describe_tree(fs::canonical(e.live_path)))
            << e.live_path;
    }
    // The copy keeps the live file's 600 mode alongside its content.
    EXPECT_EQ(describe_tree(data / "codex/default/config.toml").at("."),
              "file 600 model = \"o3\"\n");
}

TEST(CreateSnapshot, WithoutHomeWritesNothing) {
    TempHome home;
    build_capture_home(home);
    home.set_env("HOME", std::nullopt);
    const auto m = create_snapshot_protecting("manual", "l", std::nullopt, capture_lister(home));
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), "HOME is not set");
    // The HOME check comes before anything is created, so not even the store folder exists.
    EXPECT_FALSE(fs::exists(store_root(home)));
}

TEST(CreateSnapshot, StoreAndRegistryFollowXdgWhileClaudeJsonStaysInHome) {
    TempHome home;
    // XDG_CONFIG_HOME moves both the store and the registry; .claude.json is still looked up
    // directly under HOME.
    home.set_env("XDG_CONFIG_HOME", (home / "xdg").string());
    write_file(home / "xdg/orvane/profiles.json", "{}");
    write_file(home / ".claude.json", "{}");
    const auto m = create_snapshot_protecting("manual", "l", std::nullopt, global_sources_only);
    ASSERT_TRUE(m) << m.error();
    EXPECT_TRUE(fs::exists(home / "xdg/orvane/snapshots" / m->id / "manifest.json"));
    ASSERT_EQ(m->entries.size(), 2u);
    EXPECT_EQ(m->entries[0].live_path, (home / "xdg/orvane/profiles.json").string());
    EXPECT_EQ(m->entries[1].live_path, (home / ".claude.json").string());
}

TEST(CreateSnapshot, AFolderThatExistsIsNeverMergedInto) {
    TempHome home;
    write_file(home / ".claude.json", "first");
    // The detail entry point takes a fixed id, so the same folder can be targeted twice.
    const auto first = detail::create_snapshot_with_id("same-id", "manual", "a", std::nullopt,
                                                       global_sources_only);
    ASSERT_TRUE(first) << first.error();
    write_file(home / ".claude.json", "second");
    const auto second = detail::create_snapshot_with_id("same-id", "manual", "b", std::nullopt,
                                                        global_sources_only);
    ASSERT_FALSE(second);
    // Creating the snapshot folder fails with EEXIST instead of reusing it, so the first
    // snapshot's data and manifest stay as they were.
    EXPECT_EQ(second.error(), "Create snapshot dir: File exists (os error 17)");
    EXPECT_EQ(read_file(store_root(home) / "same-id/data/global/claude-json/.claude.json"),
              "first");
    EXPECT_EQ(read_file(store_root(home) / "same-id/manifest.json"), manifest_text(*first));
}

TEST(CreateSnapshot, FailuresLeaveAFolderThatIsNeverListed) {
    TempHome home;
    const SourceLister failing = []() -> Result<std::vector<BackupSource>> {
        return fail("Read registry: boom");
    };
    auto m = create_snapshot_protecting("manual", "l", std::nullopt, failing);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), "Read registry: boom");

    // A file the system refuses to read ends the snapshot with the copy's text.
    const SourceLister unreadable = []() -> Result<std::vector<BackupSource>> {
        // The item resolves to a file whose read fails with EIO, so the copy fails after the
        // snapshot folder was made.
        return std::vector<BackupSource>{{"code", "default", "Default", "/proc/self", {"mem"}}};
    };
    m = create_snapshot_protecting("manual", "l", std::nullopt, unreadable);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), "Copy /proc/self/mem: Input/output error (os error 5)");

    // Both failed attempts left a folder behind, but neither holds a manifest, so nothing is
    // listed.
    EXPECT_EQ(store_ids(home).size(), 2u);
    EXPECT_TRUE(list_snapshots()->empty());
}

TEST(SnapshotCopy, StopsSixtyFiveLevelsBelowTheItem) {
    TempHome home;
    std::string level = (home / "tree").string();
    // Writes f into tree and into each of 66 nested d folders below it, one byte each.
    for (int i = 0; i <= 66; ++i, level += "/d") write_file(fs::path(level) / "f", "x");
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    // Files at depths 0 through 63 are copied, 64 files of one byte each. The folder at depth 64
    // is created but left empty, and nothing deeper is copied.
    ASSERT_TRUE(snapshot_copy(home / "tree", home / "copy", files, bytes, 0));
    std::string deepest = (home / "copy").string();
    for (int i = 0; i < 64; ++i) deepest += "/d";
    EXPECT_TRUE(fs::is_directory(deepest));
    EXPECT_TRUE(fs::is_empty(deepest));
    EXPECT_TRUE(fs::exists(fs::path(deepest).parent_path() / "f"));
    EXPECT_EQ(files, 64u);
    EXPECT_EQ(bytes, 64u);
}

TEST(SnapshotCopy, ALinkCycleEnds) {
    TempHome home;
    write_file(home / "tree/f", "x");
    // Links are followed while copying, so this cycle is copied again at each level until the
    // depth limit stops it.
    make_link(".", home / "tree/loop");  // tree/loop is tree again
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    ASSERT_TRUE(snapshot_copy(home / "tree", home / "copy", files, bytes, 0));
    // copy/loop/loop is a real folder, not a link, and f was copied at more than two levels.
    EXPECT_TRUE(fs::is_directory(home / "copy/loop/loop"));
    EXPECT_GT(files, 2u);
}

TEST(SnapshotCopy, EmptyFolderIsKeptAndOddFilesArePassedOver) {
    TempHome home;
    fs::create_directories(home / "tree/empty");
    // A FIFO and a dangling link are neither copied nor counted; only the empty folder is kept.
    ASSERT_EQ(::mkfifo((home / "tree/pipe").c_str(), 0600), 0);
    make_link("missing", home / "tree/dangling");
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    ASSERT_TRUE(snapshot_copy(home / "tree", home / "copy", files, bytes, 0));
    EXPECT_EQ(keys(describe_tree(home / "copy")), (std::vector<std::string>{".", "empty"}));
    EXPECT_EQ(files, 0u);
    // A missing source succeeds and creates nothing at all. symlink_status makes sure not even a
    // link was left at the destination.
    ASSERT_TRUE(snapshot_copy(home / "nothing", home / "copy2", files, bytes, 0));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "copy2")));
}

TEST(PruneSnapshots, KeepsTheFifteenNewest) {
    TempHome home;
    for (int i = 0; i < 15; ++i)
        plant_manifest(home, fmt::format("20240101-000000000-{:04}", i), i);
    // Fifteen planted snapshots plus the new one make sixteen, so one is pruned: the oldest,
    // ending in 0000.
    const auto m = create_snapshot_protecting("manual", "l", std::nullopt, global_sources_only);
    ASSERT_TRUE(m) << m.error();
    const auto ids = store_ids(home);
    ASSERT_EQ(ids.size(), 15u);
    EXPECT_EQ(ids.front(), "20240101-000000000-0001");
    EXPECT_EQ(ids.back(), m->id);
}

TEST(PruneSnapshots, SparesTheProtectedId) {
    TempHome home;
    for (int i = 0; i < 15; ++i)
        plant_manifest(home, fmt::format("20240101-000000000-{:04}", i), i);
    const auto m =
        create_snapshot_protecting("manual", "l", "20240101-000000000-0000", global_sources_only);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(store_ids(home).size(), 16u);
}

TEST(PruneSnapshots, CountsOnlyFoldersWithAManifest) {
    TempHome home;
    for (int i = 0; i < 13; ++i)
        plant_manifest(home, fmt::format("20240101-000000000-{:04}", i), i);
    for (int i = 0; i < 6; ++i)
        fs::create_directories(store_root(home) / fmt::format("0000-{}", i));
    ASSERT_TRUE(create_snapshot_protecting("manual", "l", std::nullopt, global_sources_only));
    EXPECT_EQ(store_ids(home).size(), 20u);
}

TEST(PruneSnapshots, RemovesALinkedSnapshotAsALink) {
    TempHome home;
    for (int i = 1; i < 15; ++i)
        plant_manifest(home, fmt::format("20240101-000000000-{:04}", i), i);
    write_file(home / "elsewhere/manifest.json", "{}");
    write_file(home / "elsewhere/keep.txt", "keep");
    // The linked folder has a manifest file, so pruning counts it among the 16.
    make_link((home / "elsewhere").string(), store_root(home) / "0000-linked");
    ASSERT_TRUE(create_snapshot_protecting("manual", "l", std::nullopt, global_sources_only));
    // The link itself is removed; its target folder and the file inside it stay.
    EXPECT_FALSE(fs::exists(fs::symlink_status(store_root(home) / "0000-linked")));
    EXPECT_EQ(read_file(home / "elsewhere/keep.txt"), "keep");
    EXPECT_EQ(store_ids(home).size(), 15u);
}

TEST(ListSnapshots, NewestFirstSkippingWhatDoesNotRead) {
    TempHome home;
    // A store that does not exist yet gives an empty list, not an error.
    EXPECT_TRUE(list_snapshots()->empty());  // no store yet
    plant_manifest(home, "a", 5);
    plant_manifest(home, "b", 9);
    plant_manifest(home, "c", 7);
    // The folder is renamed after planting, so the id listed is the one inside its manifest, not
    // the folder name.
    plant_manifest(home, "renamed-by-hand", 8);
    fs::rename(store_root(home) / "renamed-by-hand", store_root(home) / "other-name");
    fs::create_directories(store_root(home) / "no-manifest");
    write_file(store_root(home) / "torn/manifest.json", "{\"id\":\"torn\",");
    write_file(
        store_root(home) / "short/manifest.json",
        R"({"id":"short","createdAtMs":1,"reason":"r","label":"l","entries":[],"totalFiles":0})");
    const auto listed = list_snapshots();
    ASSERT_TRUE(listed) << listed.error();
    std::vector<std::string> ids;
    for (const auto& m : *listed) ids.push_back(m.id);
    // Sorted by createdAtMs, newest first: 9, 8, 7, 5. The folder without a manifest, the
    // truncated JSON and the manifest missing totalBytes are all skipped.
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "renamed-by-hand", "c", "a"}));

    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(list_snapshots().error(), "HOME is not set");
}

TEST(ListSnapshots, EqualTimesKeepTheListingOrder) {
    TempHome home;
    for (const char* id : {"x", "y", "z", "w"}) plant_manifest(home, id, 3);
    std::vector<std::string> listing;
    for (const auto& e : fs::directory_iterator(store_root(home)))
        listing.push_back(e.path().filename().string());
    const auto listed = list_snapshots();
    std::vector<std::string> ids;
    for (const auto& m : *listed) ids.push_back(m.id);
    // Equal creation times keep the order the directory listing returns, so the sort is stable.
    EXPECT_EQ(ids, listing);
}

}  // namespace
}  // namespace tandrel::snapshots
