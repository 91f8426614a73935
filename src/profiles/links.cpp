/*
 * Link helpers for profile folders: making a link, fingerprinting where a link resolves, and
 * merging a folder's files into a shared pool without overwriting. They also turn a linked folder
 * back into a real copy and move an entry aside into a timestamped backup folder. Link text is
 * made absolute against the link's own folder before it is resolved.
 */
#include "profiles/links.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "profiles/dir_handle.hpp"
#include "profiles/os_error.hpp"
#include "profiles/siphash.hpp"
#include "profiles/utf8.hpp"

namespace tandrel {

namespace fs = std::filesystem;
using paths::display;

// The target is stored as given, relative or absolute, and need not exist.
Status symlink_path(const Path& target, const Path& link) {
    if (::symlink(target.c_str(), link.c_str()) != 0)
        return fail(fmt::format("Link {} -> {}: {}", display(link), display(target), last_os_cause()));
    return {};
}

namespace {

// The link's text made absolute against the link's folder; none when the
// entry is not a readable link.
std::optional<Path> absolute_link_text(const Path& p) {
    if (!root_is_symlinked(p)) return std::nullopt;
    std::error_code ec;
    const auto text = fs::read_symlink(p, ec);
    if (ec) return std::nullopt;
    // Relative text such as ../shared is joined to the folder holding the link, because that is
    // what it resolves against.
    return paths::is_absolute(text) ? text : paths::join(link_base(p), text);
}

}  // namespace

// The digest covers the canonical path. Two links written differently but reaching one folder give
// the same digest, and a broken link gives none.
std::optional<std::string> symlink_target_digest(const Path& p) {
    const auto target = absolute_link_text(p);
    if (!target) return std::nullopt;
    const auto resolved = canonicalize(*target);
    if (!resolved) return std::nullopt;
    return digest_hex(display(*resolved));
}

bool would_cycle_or_selflink(const Path& a, const Path& b) { return paths::equal(a, b); }

Result<std::uint64_t> merge_dir_union(const Path& from, const Path& pool) {
    std::uint64_t copied = 0;
    // The stack holds paths relative to from, and the empty path stands for from itself.
    std::vector<Path> stack{Path()};
    while (!stack.empty()) {
        const Path rel = std::move(stack.back());
        stack.pop_back();
        const Path folder = rel.empty() ? from : paths::join(from, rel);
        DirHandle dir = open_dir(folder.c_str());
        // A folder that cannot be opened is skipped rather than failing the merge.
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            const Path entry_rel = rel.empty() ? Path(std::string(name)) : paths::join(rel, name);
            const Path src = paths::join(from, entry_rel);
            struct stat st;
            const bool typed = ::lstat(src.c_str(), &st) == 0;
            // Links are neither followed nor copied. An entry that lstat cannot type falls through
            // to the copy attempt.
            if (typed && S_ISLNK(st.st_mode)) continue;
            if (typed && S_ISDIR(st.st_mode)) {
                stack.push_back(entry_rel);
                continue;
            }
            const Path dst = paths::join(pool, entry_rel);
            struct stat there;
            // stat follows links, so a pool link to an existing file also counts as present. A
            // file in both places keeps the pool's version and is not counted.
            if (::stat(dst.c_str(), &there) == 0) continue;  // what the pool holds wins
            if (const auto parent = paths::parent(dst)) {
                std::error_code ec;
                fs::create_directories(*parent, ec);
                if (ec) return fail(fmt::format("Create {}: {}", display(*parent), os_cause(ec)));
            }
            if (auto ok = copy_regular_file(src, dst); !ok)
                return fail(fmt::format("Copy into pool: {}", ok.error()));
            ++copied;
        }
    }
    return copied;
}

Result<bool> make_dir_symlink_independent(const Path& p) {
    // A real folder or a missing path is left unchanged and gives false.
    if (!root_is_symlinked(p)) return false;
    const auto target = absolute_link_text(p);

    struct stat st;
    // When the link is broken or leads to a file, the link is only removed below and nothing is
    // copied.
    const bool target_is_folder = target && ::stat(target->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (target_is_folder) {
        // Where the link itself lives, not where it leads.
        const auto real_target = canonicalize(*target);
        const auto real_folder = canonicalize(link_base(p));
        const auto link_name = paths::name(p);
        // The build is refused when the link's own place lies inside its target, such as ~/a/link
        // pointing at ~/a, because the copy would land inside what it copies.
        if (real_target && real_folder && link_name &&
            paths::starts_with(paths::join(*real_folder, *link_name), *real_target))
            return fail(fmt::format("Cannot make {} independent: it links to {}, which holds it.",
                                    display(p), display(*target)));
    }

    TANDREL_TRY(remove_path(p));
    if (target_is_folder) TANDREL_TRY(copy_dir_recursive(*target, p));
    return true;
}

namespace {

// A label may come from a file name; it must stay one path component.
std::string component_safe(std::string_view label) {
    std::string out(label);
    for (char& c : out)
        if (c == '/' || c == '\0') c = '_';
    return out;
}

// Moves without replacing what stands at `to`; false when something does.
Result<bool> rename_no_replace(const Path& from, const Path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    // EINVAL or ENOSYS mean the flag is unsupported and lead to the fallback. Any other error is
    // reported.
    if (errno != EINVAL && errno != ENOSYS) return fail(last_os_cause());
    // The file system cannot promise "no replace": check, then move.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) return fail(last_os_cause());
    return true;
}

}  // namespace

Result<std::optional<Path>> backup_existing_path(const Path& p, const Path& base,
                                                 std::string_view label) {
    struct stat st;
    // lstat after stat lets a dangling link count as present. Only when both fail is there nothing
    // to back up.
    if (::stat(p.c_str(), &st) != 0 && ::lstat(p.c_str(), &st) != 0) return std::optional<Path>();

    const std::string stamp = format_utc(now_unix_millis(), "%Y%m%d-%H%M%S%3f");
    const std::string safe_label = component_safe(label);
    std::string entry_name;
    // The entry keeps its own name when that is valid UTF-8. Otherwise the sanitized label is
    // used, with empty, . and .. turned into an underscore.
    if (const auto n = paths::name(p); n && utf8::is_valid(*n))
        entry_name = *n;
    else
        entry_name = safe_label.empty() || safe_label == "." || safe_label == ".." ? "_" : safe_label;

    const Path backups = paths::join(base, "Orvane Backups");
    // Later attempts add a counter, as in label-stamp-2. The loop ends only when the move succeeds
    // or an error returns.
    for (int attempt = 1;; ++attempt) {
        // Two moves of one name in one millisecond get folders of their own.
        const std::string folder_name = attempt == 1
                                            ? fmt::format("{}-{}", safe_label, stamp)
                                            : fmt::format("{}-{}-{}", safe_label, stamp, attempt);
        const Path folder = paths::join(backups, folder_name);
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return fail(fmt::format("Create backup directory: {}", os_cause(ec)));
        const Path dest = paths::join(folder, entry_name);
        auto moved = rename_no_replace(p, dest);
        if (!moved) return fail(fmt::format("Back up {}: {}", display(p), moved.error()));
        if (*moved) return std::optional<Path>(dest);
    }
}

}  // namespace tandrel
