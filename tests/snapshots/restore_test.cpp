/*
 * Exercises restore_snapshot end to end in a temporary home. Each test builds live files, takes a
 * snapshot through create_snapshot_protecting with a chosen SourceLister, then changes the live
 * tree and restores. Whole trees are compared through describe_tree with the snapshot store
 * filtered out, because every restore adds a before-restore safety snapshot there. The tests fix
 * the order of a restore: read the manifest and validate every entry, take the safety snapshot
 * with the same lister, then stage and put back items one at a time, recreating links whose target
 * still exists. Errors are checked by their full text.
 */
#include "snapshots/restore.hpp"

#include <gtest/gtest.h>

#include "profiles/file_helpers.hpp"
#include "snapshots/fixture.hpp"

namespace tandrel::snapshots {
namespace {

using namespace testing;

// The home's tree without the snapshot store, which every restore adds to.
std::map<std::string, std::string> home_tree(const TempHome& home) {
    // describe_tree maps each relative path to a description of what is there. starts_with drops
    // the store folder itself and every key below it, so a restore's extra snapshot never shows up
    // as a difference.
    auto tree = describe_tree(home.path());
    std::erase_if(tree,
                  [](const auto& kv) { return kv.first.starts_with(".config/orvane/snapshots"); });
    return tree;
}

// Takes a manual snapshot with no protected id. A failed Result becomes an exception, so a broken
// setup stops the test here instead of failing later on a missing manifest.
BackupManifest snapshot_of(const SourceLister& sources) {
    auto m = create_snapshot_protecting("manual", "Manual backup", std::nullopt, sources);
    if (!m) throw std::runtime_error(m.error());
    return *m;
}

// The vector is captured by value, so the returned lister yields the same fixed list on every
// call, after the caller's argument is gone.
SourceLister only(std::vector<BackupSource> sources) {
    return [sources]() -> Result<std::vector<BackupSource>> { return sources; };
}

TEST(RestoreSnapshot, PutsEveryItemBackWithItsLinks) {
    TempHome home;
    build_capture_home(home);
    const auto lister = capture_lister(home);
    const auto m = snapshot_of(lister);
    // Taken after the snapshot, so it is the exact live state the restore must bring back.
    const auto before = home_tree(home);

    // Change every captured item in another way.
    fs::remove_all(home / ".claude/projects");
    // A folder that did not exist at capture time, inside a captured item; the restore replaces
    // the whole item, so it disappears.
    write_file(home / ".claude-work/projects/new/s.jsonl", "added later\n");
    // The skills link is removed and a real folder takes its place; the restore must turn it back
    // into the link.
    fs::remove(home / ".claude/skills");
    write_file(home / ".claude/skills/other/SKILL.md", "replaced the link\n");
    write_file(home / ".claude-work/skills/pdf/SKILL.md", "edited\n");
    fs::remove(home / ".claude/settings.json");
    write_file(home / ".claude/CLAUDE.md", "edited memory\n");
    fs::remove_all(home / ".codex/sessions");
    fs::remove(home / ".codex/config.toml");
    // A plain file becomes a link; the restore must replace the link itself and must not write
    // through it.
    make_link("/elsewhere", home / ".codex/config.toml");
    fs::remove_all(home / (desktop_dir + "/Claude Extensions"));
    // A captured folder is now a plain file, so the restore must replace one kind of entry with
    // another.
    write_file(home / (desktop_dir + "/Claude Extensions"), "a file now");
    write_file(home / ".config/orvane/profiles.json", "{\"changed\":true}");
    fs::remove(home / ".claude.json");
    // Not captured: items that did not exist then, and files beside the items.
    write_file(home / ".claude/history.jsonl", "new history\n");
    write_file(home / ".claude/todos/t.json", "[]");

    // The lister is still the capture lister, so the safety snapshot taken during the restore
    // covers the same items in their changed state.
    const auto summary = restore_snapshot(m.id, lister);
    ASSERT_TRUE(summary) << summary.error();
    // The whole summary, id and creation time included, is compared through its JSON form. Any
    // field added to RestoreSummary must also appear here.
    EXPECT_EQ(nlohmann::ordered_json(*summary),
              nlohmann::ordered_json(RestoreSummary{m.id, m.created_at_ms, 12, 2, 1}));

    // These paths were never captured items, so the restore leaves them alone. Their current
    // description is added to the expected tree because `before` predates them.
    auto expected = before;
    for (const char* kept : {".claude/history.jsonl", ".claude/todos", ".claude/todos/t.json"})
        expected[kept] = describe_tree(home / kept).at(".");
    EXPECT_EQ(home_tree(home), expected);

    // The state from before the restore is itself a snapshot.
    const auto listed = list_snapshots();
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(listed->front().reason, "before-restore");
    EXPECT_EQ(listed->front().label, "Auto-backup before restoring: Manual backup");
    // Its data path is store/id/data/kind/sanitized install id/rel. It still holds the edited
    // memory, which shows the safety snapshot was taken before any item was overwritten.
    EXPECT_EQ(read_file(store_root(home) / listed->front().id / "data/code/default/CLAUDE.md"),
              "edited memory\n");
}

TEST(RestoreSnapshot, ALinkWhoseTargetIsGoneStaysACopy) {
    TempHome home;
    write_file(home / "pool/skills/pdf/SKILL.md", "# pdf\n");
    // The snapshot follows this link and stores a real copy of pool/skills.
    make_link((home / "pool/skills").string(), home / ".claude/skills");
    const auto lister = only({{"code", "default", "Default", home / ".claude", code_items()}});
    const auto m = snapshot_of(lister);
    // Removing the pool leaves the recorded link target missing at restore time.
    fs::remove_all(home / "pool");

    const auto summary = restore_snapshot(m.id, lister);
    ASSERT_TRUE(summary) << summary.error();
    // Instead of making a dangling link, the restore writes the stored copy. That counts once as
    // restored and once as a skipped relink.
    EXPECT_EQ(summary->restored, 1u);
    EXPECT_EQ(summary->relinked, 0u);
    EXPECT_EQ(summary->relink_skipped, 1u);
    EXPECT_FALSE(fs::is_symlink(home / ".claude/skills"));
    EXPECT_EQ(read_file(home / ".claude/skills/pdf/SKILL.md"), "# pdf\n");
}

TEST(RestoreSnapshot, ALinkToADanglingLinkIsRelinked) {
    TempHome home;
    // hop exists as a link even though it leads nowhere.
    make_link("/nowhere", home / "hop");
    // The link text is relative; it resolves from .claude to the hop link in the home.
    make_link("../hop", home / ".claude/CLAUDE.md");
    const auto lister = only({{"code", "default", "Default", home / ".claude", code_items()}});
    const auto m = snapshot_of(lister);
    // An entry is recorded even though following the chain copied nothing.
    ASSERT_EQ(m.entries.size(), 1u);
    fs::remove(home / ".claude/CLAUDE.md");

    const auto summary = restore_snapshot(m.id, lister);
    ASSERT_TRUE(summary) << summary.error();
    // hop itself still exists, so the target counts as present. The entry is relinked, not copied.
    EXPECT_EQ(summary->restored, 0u);
    EXPECT_EQ(summary->relinked, 1u);
    // The link text comes back exactly as recorded, still relative.
    EXPECT_EQ(fs::read_symlink(home / ".claude/CLAUDE.md"), "../hop");
}

TEST(RestoreSnapshot, RecreatesADeletedProfileFolder) {
    TempHome home;
    build_capture_home(home);
    const auto lister = capture_lister(home);
    const auto m = snapshot_of(lister);
    const auto before = home_tree(home);
    // The whole profile folder is gone, so the restore has to recreate the parents of each item's
    // live path.
    fs::remove_all(home / ".claude-work");

    const auto summary = restore_snapshot(m.id, lister);
    ASSERT_TRUE(summary) << summary.error();
    auto expected = before;
    expected.erase(".claude-work/CLAUDE.md");  // a dangling link comes back only with its target
    EXPECT_EQ(home_tree(home), expected);
}

TEST(RestoreSnapshot, SanitizesTheIdAndRestoresAnEmptySnapshot) {
    TempHome home;
    // plant_manifest writes a bare manifest with this id and creation time and no entries.
    plant_manifest(home, "a_b", 77);
    // ":" is outside the safe set and becomes "_", so "a:b" finds the folder "a_b".
    const auto summary = restore_snapshot("a:b", global_sources_only);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(nlohmann::ordered_json(*summary),
              nlohmann::ordered_json(RestoreSummary{"a_b", 77, 0, 0, 0}));
    EXPECT_EQ(store_ids(home).size(), 2u);  // the safety snapshot was still taken
}

TEST(RestoreSnapshot, TheSnapshotBeingRestoredIsNotPruned) {
    TempHome home;
    for (int i = 0; i < 15; ++i)
        plant_manifest(home, fmt::format("20240101-000000000-{:04}", i), i);
    ASSERT_TRUE(restore_snapshot("20240101-000000000-0000", global_sources_only));
    const auto ids = store_ids(home);
    // Nothing was pruned: the snapshot being restored, which is the oldest here, is passed on as
    // the protected id.
    EXPECT_EQ(ids.size(), 16u);
    EXPECT_EQ(ids.front(), "20240101-000000000-0000");
}

TEST(RestoreSnapshot, ReplacesAStagingCopyLeftByAnEarlierRestore) {
    TempHome home;
    write_file(home / ".claude/CLAUDE.md", "memory\n");
    const auto lister = only({{"code", "default", "Default", home / ".claude", code_items()}});
    const auto m = snapshot_of(lister);
    // A leftover staging folder sits at the name the restore stages CLAUDE.md under, with stray
    // content inside.
    write_file(home / ".claude/.tandrel-restore-tmp-CLAUDE.md/stale", "left over");

    ASSERT_TRUE(restore_snapshot(m.id, lister));
    // The stale folder is cleared before staging, so its content does not leak into the restored
    // item, and no staging path is left afterwards.
    EXPECT_EQ(read_file(home / ".claude/CLAUDE.md"), "memory\n");
    EXPECT_FALSE(fs::exists(home / ".claude/.tandrel-restore-tmp-CLAUDE.md"));
}

TEST(RestoreSnapshot, FailsBeforeChangingAnything) {
    TempHome home;
    // A missing snapshot folder surfaces as the failure to read its manifest, with the system
    // error appended.
    EXPECT_EQ(restore_snapshot("nope", global_sources_only).error(),
              "Read manifest: No such file or directory (os error 2)");
    write_file(
        store_root(home) / "short/manifest.json",
        R"({"id":"short","createdAtMs":1,"reason":"r","label":"l","entries":[],"totalFiles":0})");
    // Every manifest field is required; without totalBytes the manifest does not parse and nothing
    // is restored.
    EXPECT_EQ(restore_snapshot("short", global_sources_only).error(),
              "Parse manifest: missing field `totalBytes`");

    write_file(home / ".claude.json", "then");
    const auto m = snapshot_of(global_sources_only);
    write_file(home / ".claude.json", "now");
    // With a failing lister the safety snapshot cannot be taken, and the restore stops before
    // touching any item.
    const SourceLister failing = []() -> Result<std::vector<BackupSource>> {
        return fail("Read registry: boom");
    };
    EXPECT_EQ(restore_snapshot(m.id, failing).error(),
              "Aborting restore — pre-restore safety backup failed: Read registry: boom");
    // The live file keeps its newer content even though the snapshot holds "then".
    EXPECT_EQ(read_file(home / ".claude.json"), "now");

    home.set_env("HOME", std::nullopt);
    // Without HOME the store cannot be found, so the restore fails on that first.
    EXPECT_EQ(restore_snapshot(m.id, global_sources_only).error(), "HOME is not set");
}

TEST(RestoreSnapshot, RefusesEntriesItWouldNeverHaveWritten) {
    TempHome home;
    write_file(home / ".claude/CLAUDE.md", "memory\n");
    write_file(home / ".claude/settings.json", "{}");
    const auto lister = only({{"code", "default", "Default", home / ".claude", code_items()}});
    const auto m = snapshot_of(lister);
    const fs::path manifest_file = store_root(home) / m.id / "manifest.json";
    const std::string h = home.path().string();
    const struct {
        std::string field;
        std::string value;
        std::string problem;
    } cases[] = {
        {"snapshotRel", "/etc", "has an unsafe snapshotRel \"/etc\""},
        {"snapshotRel", "code/../../../x", "has an unsafe snapshotRel \"code/../../../x\""},
        {"livePath", "relative/settings.json", "has a livePath that is not absolute"},
        {"rel", "passwd", "names an item that is never captured: \"passwd\""},
        {"livePath", h + "/.bashrc", "has a livePath that does not end in \"settings.json\""},
        {"livePath", h + "/.claude/settings.json/..",
         "has a livePath that does not end in \"settings.json\""},
    };
    for (const auto& c : cases) {
        // Each case starts again from the untouched manifest, so only one field is wrong at a
        // time.
        auto edited = m;
        // Entries are indexed from 0 here but numbered from 1 in messages, so index 1 is reported
        // as "manifest entry 2".
        auto& e = edited.entries.at(1);
        ASSERT_EQ(e.rel, "settings.json");
        if (c.field == "snapshotRel") e.snapshot_rel = c.value;
        if (c.field == "livePath") e.live_path = c.value;
        if (c.field == "rel") e.rel = c.value;
        // The edited manifest replaces the stored one, and CLAUDE.md is changed so that a restore
        // of entry 1 would show.
        write_file(manifest_file, manifest_text(edited));
        write_file(home / ".claude/CLAUDE.md", "edited\n");
        // Store contents before the attempt, used to show that no safety snapshot was written.
        const auto before = store_ids(home);

        const auto summary = restore_snapshot(m.id, lister);
        ASSERT_FALSE(summary) << c.value;
        EXPECT_EQ(summary.error(),
                  fmt::format("Refusing to restore — manifest entry 2 (\"{}\") {}.", e.live_path,
                              c.problem));
        EXPECT_EQ(read_file(home / ".claude/CLAUDE.md"), "edited\n");  // entry 1 untouched
        EXPECT_EQ(store_ids(home), before);                            // no safety snapshot
    }
}

TEST(RestoreSnapshot, AFailedStagingLeavesTheLivePathAndStops) {
    TempHome home;
    write_file(home / ".claude/CLAUDE.md", "memory\n");
    write_file(home / ".claude/settings.json", "{}");
    const auto lister = only({{"code", "default", "Default", home / ".claude", code_items()}});
    const auto m = snapshot_of(lister);
    // The copy of every item of this install lives in this data folder.
    const fs::path data = store_root(home) / m.id / "data/code/default";
    // A file the system refuses to read stands in the snapshot for settings.json.
    fs::remove(data / "settings.json");
    // Reading this link's target fails with an I/O error, so staging settings.json fails partway
    // through the restore.
    make_link("/proc/self/mem", data / "settings.json");
    write_file(home / ".claude/CLAUDE.md", "edited\n");
    write_file(home / ".claude/settings.json", "{\"now\":1}");

    // The first entry is restored before the second fails, so the failure happens in the middle of
    // the item loop.
    const auto summary = restore_snapshot(m.id, lister);
    ASSERT_FALSE(summary);
    EXPECT_EQ(
        summary.error(),
        fmt::format("Restore aborted (no data lost) while staging {}: Copy {}: Input/output "
                    "error (os error 5)",
                    (home / ".claude/settings.json").string(), (data / "settings.json").string()));
    // Items are restored one by one, not all or nothing; CLAUDE.md already has its snapshot
    // content back.
    EXPECT_EQ(read_file(home / ".claude/CLAUDE.md"), "memory\n");  // restored before the failure
    // The failed item's live file keeps its current content, and its staging path has been
    // removed.
    EXPECT_EQ(read_file(home / ".claude/settings.json"), "{\"now\":1}");
    EXPECT_FALSE(fs::exists(home / ".claude/.tandrel-restore-tmp-settings.json"));
}

TEST(RestoreSnapshot, AStagingFolderThatCannotBeMadeAborts) {
    TempHome home;
    write_file(home / ".claude/skills/pdf/SKILL.md", "# pdf\n");
    const auto lister = only({{"code", "default", "Default", home / ".claude", code_items()}});
    const auto m = snapshot_of(lister);
    fs::remove_all(home / ".claude");
    // A plain file now stands where the install folder was, so no staging folder can be made
    // inside it.
    write_file(home / ".claude", "a file where the folder was");

    const auto summary = restore_snapshot(m.id, lister);
    ASSERT_FALSE(summary);
    // The staging folder goes beside the item, in the item's parent folder. Creating it fails with
    // ENOTDIR.
    EXPECT_EQ(summary.error(),
              fmt::format("Restore aborted (no data lost) while staging {}: Create {}: Not a "
                          "directory (os error 20)",
                          (home / ".claude/skills").string(),
                          (home / ".claude/.tandrel-restore-tmp-skills").string()));
    // The file in the way is left unchanged.
    EXPECT_EQ(read_file(home / ".claude"), "a file where the folder was");
}

}  // namespace
}  // namespace tandrel::snapshots
