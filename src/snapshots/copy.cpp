#include "snapshots/copy.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "profiles/dir_handle.hpp"
#include "profiles/os_error.hpp"

namespace tandrel::snapshots {

namespace {

// A folder at `p` with its missing parents. The plain mkdir first: below the
// item every parent was made by the copy itself.
Status make_folder(const Path& p) {
    if (::mkdir(p.c_str(), 0777) == 0) return {};
    const int err = errno;
    struct stat st;
    if (err == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    if (err != ENOENT) return fail(os_cause(err));
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    if (ec) return fail(os_cause(ec));
    return {};
}

}  // namespace

Status snapshot_copy(const Path& source, const Path& destination, std::uint64_t& files,
                     std::uint64_t& bytes, unsigned depth) {
    if (depth >= max_copy_depth) return {};
    struct stat st;
    if (::stat(source.c_str(), &st) != 0) return {};

    if (S_ISDIR(st.st_mode)) {
        if (auto made = make_folder(destination); !made)
            return fail(fmt::format("Create {}: {}", paths::display(destination), made.error()));
        DirHandle dir = open_dir(source.c_str());
        if (!dir) return {};
        for (;;) {
            const dirent* entry = ::readdir(dir.get());
            if (!entry) break;  // the end, or an unreadable rest of the listing
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            TANDREL_TRY(snapshot_copy(paths::join(source, name), paths::join(destination, name),
                                      files, bytes, depth + 1));
        }
        return {};
    }

    if (S_ISREG(st.st_mode)) {
        // Below the item the copy has just made the parent; only the item's own
        // parent may be missing.
        if (depth == 0) {
            if (const auto parent = paths::parent(destination); parent && !parent->empty()) {
                std::error_code ec;
                std::filesystem::create_directories(*parent, ec);
            }
        }
        if (auto copied = copy_regular_file(source, destination); !copied)
            return fail(fmt::format("Copy {}: {}", paths::display(source), copied.error()));
        files += 1;
        bytes += static_cast<std::uint64_t>(st.st_size);
    }
    return {};
}

}  // namespace tandrel::snapshots
