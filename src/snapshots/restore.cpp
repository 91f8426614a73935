/*
 * Restores a snapshot in order: it reads and checks every manifest entry, takes a safety snapshot,
 * lets put_back copy each item's data into place and lets relink turn former links back into
 * links. All checks run before anything on disk changes, so a refused manifest leaves every live
 * item as it was.
 */
#include "snapshots/restore.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "profiles/links.hpp"
#include "profiles/os_error.hpp"
#include "snapshots/copy.hpp"
#include "snapshots/store.hpp"

namespace tandrel::snapshots {

namespace {

// Returns true when any component is a parent reference, as in "code/x/../../y".
bool has_parent_component(const std::string& text) {
    for (const auto& c : paths::components(text))
        if (c.kind == paths::Component::Kind::parent) return true;
    return false;
}

// A manifest is only a file in the user's folder: an entry that this program
// could not have written must not steer a restore outside the snapshot or onto
// a path it never captures.
Status check_entry(const BackupEntry& e, std::size_t index) {
    const auto refuse = [&](std::string problem) {
        return fail(fmt::format("Refusing to restore — manifest entry {} (\"{}\") {}.", index + 1,
                                e.live_path, problem));
    };
    if (paths::is_absolute(Path(e.snapshot_rel)) || has_parent_component(e.snapshot_rel))
        return refuse(fmt::format("has an unsafe snapshotRel \"{}\"", e.snapshot_rel));
    if (!paths::is_absolute(Path(e.live_path)))
        return refuse("has a livePath that is not absolute");
    if (!is_captured_item(e.rel))
        return refuse(fmt::format("names an item that is never captured: \"{}\"", e.rel));
    // The live path's last name must equal rel. For example, "/home/u/.claude/settings.json" with
    // rel "settings.json" passes, while a path that ends in a different name is refused even when
    // that name is also a captured item.
    if (paths::name(Path(e.live_path)) != e.rel)
        return refuse(fmt::format("has a livePath that does not end in \"{}\"", e.rel));
    return {};
}

Status rename_path(const Path& from, const Path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return fail(last_os_cause());
    return {};
}

// Pass 1 for one entry: false when the snapshot holds no data for it.
Result<bool> put_back(const Path& source, const Path& live) {
    struct stat st;
    // When nothing exists at the item's place in the snapshot, the entry is skipped and not
    // counted as restored. This happens, for example, when the live item was a link with no target
    // and so no data was copied for it.
    if (::lstat(source.c_str(), &st) != 0) return false;
    if (const auto parent = paths::parent(live); parent && !parent->empty()) {
        std::error_code ec;
        std::filesystem::create_directories(*parent, ec);
    }
    // Staging beside the live path keeps the final rename inside one folder, and any staging copy
    // left over from an earlier run is cleared first.
    const Path staging = sibling_temp(live, "restore");
    (void)remove_path(staging);
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    if (auto copied = snapshot_copy(source, staging, files, bytes, 0); !copied) {
        (void)remove_path(staging);
        return fail(fmt::format("Restore aborted (no data lost) while staging {}: {}",
                                paths::display(live), copied.error()));
    }
    // Until this point the live item is untouched; it is removed only after the full copy has been
    // staged.
    TANDREL_TRY(remove_path(live));
    if (auto swapped = rename_path(staging, live); !swapped)
        return fail(fmt::format("Restore swap {}: {}", paths::display(live), swapped.error()));
    return true;
}

// Pass 2 for one entry: the link with its stored text, when its target exists.
bool relink(const Path& live, const std::string& target_text) {
    const Path target(target_text);
    // Relative link text is checked against the link's own folder, because that is where such a
    // link resolves, not the working directory.
    Path check = target;
    if (!paths::is_absolute(target)) {
        if (const auto parent = paths::parent(live)) check = paths::join(*parent, target);
    }
    struct stat st;
    if (::lstat(check.c_str(), &st) != 0) return false;
    const Path staging = sibling_temp(live, "link");
    (void)remove_path(staging);
    // Each step runs only if the previous one succeeded, and on any failure the leftover staging
    // link is removed.
    const bool done =
        symlink_path(target, staging) && remove_path(live) && rename_path(staging, live);
    if (!done) (void)remove_path(staging);
    return done;
}

}  // namespace

Result<RestoreSummary> restore_snapshot(std::string_view id, const SourceLister& sources) {
    const std::string safe_id = sanitize_snapshot_id(id);
    auto root = snapshots_root();
    if (!root) return fail(std::move(root).error());
    const Path folder = paths::join(*root, safe_id);

    auto text = read_file_bytes(paths::join(folder, "manifest.json"));
    if (!text) return fail(fmt::format("Read manifest: {}", text.error()));
    auto manifest = parse_manifest(*text);
    if (!manifest) return fail(fmt::format("Parse manifest: {}", manifest.error()));
    for (std::size_t i = 0; i < manifest->entries.size(); ++i)
        TANDREL_TRY(check_entry(manifest->entries[i], i));

    // The safety snapshot protects safe_id, so the pruning that follows it cannot remove the
    // snapshot being restored.
    if (auto safety = create_snapshot_protecting(
            "before-restore", fmt::format("Auto-backup before restoring: {}", manifest->label),
            safe_id, sources);
        !safety)
        return fail(
            fmt::format("Aborting restore — pre-restore safety backup failed: {}", safety.error()));

    RestoreSummary summary{safe_id, manifest->created_at_ms, 0, 0, 0};
    const Path data = paths::join(folder, "data");
    for (const auto& e : manifest->entries) {
        auto put = put_back(paths::join(data, e.snapshot_rel), Path(e.live_path));
        if (!put) return fail(std::move(put).error());
        if (*put) summary.restored += 1;
    }
    // Links are re-created only after every item has been put back, so a target that is itself a
    // restored item already exists when it is checked. An entry whose target is missing keeps
    // whatever pass one put at its place.
    for (const auto& e : manifest->entries) {
        if (!e.was_symlink || !e.link_target) continue;
        if (relink(Path(e.live_path), *e.link_target))
            summary.relinked += 1;
        else
            summary.relink_skipped += 1;
    }
    return summary;
}

}  // namespace tandrel::snapshots
