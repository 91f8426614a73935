/*
 * Manages the snapshot store. Each snapshot is a folder under the store root, named by its id,
 * holding a data folder with the copied items and a manifest.json written last.
 * create_snapshot_with_id makes the folder, lists the sources, copies each item that inspect_item
 * finds, writes the manifest and then prunes the oldest snapshots. prune_snapshots and
 * list_snapshots only consider folders whose manifest is present, and ids from snapshot_dir_id
 * sort by their start time.
 */
#include "snapshots/store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

#include "profiles/clock.hpp"
#include "profiles/dir_handle.hpp"
#include "profiles/os_error.hpp"
#include "profiles/unique_fd.hpp"
#include "profiles/utf8.hpp"
#include "snapshots/copy.hpp"

namespace tandrel::snapshots {

namespace fs = std::filesystem;

Result<Path> snapshots_root() {
    auto config = config_home();
    if (!config) return config;
    return paths::join(paths::join(*config, "orvane"), "snapshots");
}

namespace {

// Letters, digits and the characters "_", "-" and "." are the only bytes an id keeps unchanged.
bool is_kept_ascii(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// The names in a folder, in listing order; empty when it cannot be listed.
std::vector<std::string> folder_names(const Path& folder) {
    std::vector<std::string> names;
    DirHandle dir = open_dir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

// The store root and then the snapshot's own folder: the root may exist, the
// snapshot's folder must not, so two snapshots are never merged into one.
Status make_snapshot_folder(const Path& root, const Path& folder) {
    const auto cause = [](int err) {
        return fail(fmt::format("Create snapshot dir: {}", os_cause(err)));
    };
    // When the root's parent is missing, the first mkdir fails with ENOENT; the parents are then
    // created and the mkdir is tried once more.
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
        if (errno != ENOENT) return cause(errno);
        if (const auto parent = paths::parent(root); parent && !parent->empty()) {
            std::error_code ec;
            fs::create_directories(*parent, ec);
            if (ec) return fail(fmt::format("Create snapshot dir: {}", os_cause(ec)));
        }
        if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return cause(errno);
    }
    if (::mkdir(folder.c_str(), 0700) != 0) return cause(errno);
    if (::mkdir(paths::join(folder, "data").c_str(), 0700) != 0) return cause(errno);
    return {};
}

Status write_manifest(const Path& path, std::string_view text) {
    const auto cause = [] { return fail(fmt::format("Write manifest: {}", last_os_cause())); };
    // O_NOFOLLOW makes the open fail if manifest.json is a link, and the 0600 mode applies only
    // when the file is newly created.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return cause();
    // A write call may take only part of the text, so the loop resumes at the offset reached so
    // far and retries any call that was interrupted.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t w = ::write(fd.get(), text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return cause();
        }
        done += static_cast<std::size_t>(w);
    }
    // A failing close is reported too, because a write error may only surface at that point.
    if (fd.close() != 0) return cause();
    return {};
}

// The entry for one item, or none when nothing can be inspected at its place.
std::optional<BackupEntry> inspect_item(const BackupSource& source, const std::string& item) {
    const Path live = paths::join(source.root, item);
    struct stat st;
    // The check uses lstat, so a dangling link still gets an entry with its link text, even though
    // the copy that follows finds nothing to copy for it.
    if (::lstat(live.c_str(), &st) != 0) return std::nullopt;
    BackupEntry e;
    e.install_kind = source.kind;
    e.install_id = source.install_id;
    e.install_name = source.install_name;
    e.rel = item;
    e.live_path = paths::display(live);
    // Only snapshot_rel uses the sanitized install id; install_id itself keeps the text as listed.
    e.snapshot_rel =
        fmt::format("{}/{}/{}", source.kind, sanitize_snapshot_id(source.install_id), item);
    if (S_ISLNK(st.st_mode)) {
        e.was_symlink = true;
        std::error_code ec;
        const auto text = fs::read_symlink(live, ec);
        // If the link text cannot be read, link_target stays empty and the restore will not relink
        // that entry.
        if (!ec) e.link_target = utf8::lossy(text.native());
    }
    return e;
}

}  // namespace

std::string sanitize_snapshot_id(std::string_view id) {
    const std::string text = utf8::lossy(id);
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Worked example: "café" becomes "caf_". The é is the two bytes C3 A9; C3 is a lead byte
        // and adds one "_", while A9 matches 10xxxxxx and adds nothing. So each character gives
        // one mark, however many bytes it has.
        if (is_kept_ascii(c))
            out += ch;
        else if ((c & 0xC0) != 0x80)  // one "_" per character, at its first byte
            out += '_';
    }
    return out;
}

std::string format_snapshot_id(std::int64_t unix_millis, std::uint64_t sequence) {
    // The sequence fills four digits taken modulo 10000, so sequence 7 gives "0007" and sequence
    // 12345 gives "2345".
    return fmt::format("{}-{:04}", format_utc(unix_millis, "%Y%m%d-%H%M%S%3f"), sequence % 10000);
}

std::string snapshot_dir_id() {
    // This shared counter is what separates two snapshots started in the same millisecond. Relaxed
    // ordering is enough, because only the distinctness of the values matters.
    const std::uint64_t sequence = snapshot_id_sequence.fetch_add(1, std::memory_order_relaxed);
    return format_snapshot_id(now_unix_millis(), sequence);
}

Result<BackupManifest> create_snapshot_protecting(std::string_view reason, std::string_view label,
                                                  std::optional<std::string_view> protect,
                                                  const SourceLister& sources) {
    return detail::create_snapshot_with_id(snapshot_dir_id(), reason, label, protect, sources);
}

Result<BackupManifest> detail::create_snapshot_with_id(std::string id, std::string_view reason,
                                                       std::string_view label,
                                                       std::optional<std::string_view> protect,
                                                       const SourceLister& list_sources) {
    BackupManifest m;
    m.id = std::move(id);
    auto root = snapshots_root();
    if (!root) return fail(std::move(root).error());
    const Path folder = paths::join(*root, m.id);
    TANDREL_TRY(make_snapshot_folder(*root, folder));

    auto sources = list_sources();
    if (!sources) return fail(std::move(sources).error());

    const Path data = paths::join(folder, "data");
    for (const auto& source : *sources) {
        for (const auto& item : source.items) {
            auto entry = inspect_item(source, item);
            if (!entry) continue;
            std::uint64_t files = 0;
            std::uint64_t bytes = 0;
            TANDREL_TRY(snapshot_copy(paths::join(source.root, item),
                                      paths::join(data, entry->snapshot_rel), files, bytes, 0));
            m.entries.push_back(std::move(*entry));
            m.total_files += files;
            m.total_bytes += bytes;
        }
    }

    // The time is taken after all copying is done, so it marks when the data was complete rather
    // than when the snapshot began.
    m.created_at_ms = now_unix_millis();
    m.reason = std::string(reason);
    m.label = std::string(label);
    std::string text;
    try {
        text = manifest_text(m);
    } catch (const std::exception& e) {
        return fail(fmt::format("Serialize manifest: {}", json_error_text(e)));
    }
    TANDREL_TRY(write_manifest(paths::join(folder, "manifest.json"), text));
    // Pruning runs after the manifest is written, so the new snapshot counts among those kept.
    prune_snapshots(protect);
    return m;
}

void prune_snapshots(std::optional<std::string_view> protect) {
    const auto root = snapshots_root();
    if (!root) return;
    std::vector<std::string> snapshots;
    for (auto& name : folder_names(*root)) {
        struct stat st;
        const Path manifest = paths::join(paths::join(*root, name), "manifest.json");
        // Folders without a manifest, such as a snapshot still being filled, are neither counted
        // nor removed.
        if (::stat(manifest.c_str(), &st) == 0) snapshots.push_back(std::move(name));
    }
    if (snapshots.size() <= snapshots_kept) return;
    // Ids begin with their start time, so name order is age order.
    std::ranges::sort(snapshots);
    const std::size_t excess = snapshots.size() - snapshots_kept;
    // Only the oldest snapshots beyond the kept count are removed. A protected name among them is
    // skipped, so that pass removes one fewer.
    for (std::size_t i = 0; i < excess; ++i) {
        const auto& name = snapshots[i];
        if (protect && utf8::is_valid(name) && name == *protect) continue;
        (void)remove_path(paths::join(*root, name));
    }
}

Result<std::vector<BackupManifest>> list_snapshots() {
    auto root = snapshots_root();
    if (!root) return fail(std::move(root).error());
    std::vector<BackupManifest> manifests;
    for (const auto& name : folder_names(*root)) {
        const auto text = read_file_bytes(paths::join(paths::join(*root, name), "manifest.json"));
        if (!text) continue;
        auto m = parse_manifest(*text);
        if (m) manifests.push_back(std::move(*m));
    }
    // Sorts newest first by creation time; the sort is stable, so equal times keep their listing
    // order. Unreadable or unparsable manifests were already dropped above.
    std::ranges::stable_sort(manifests, std::ranges::greater{}, &BackupManifest::created_at_ms);
    return manifests;
}

}  // namespace tandrel::snapshots
