/*
 * Lists the extension folders under "Claude Extensions" and records whether each has a settings
 * file. Both paths are built by extension_paths from the data folder and the id.
 */
#include "library/extensions.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "profiles/dir_listing.hpp"
#include "profiles/os_error.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::library {

using paths::join;
using paths::Path;

std::pair<Path, Path> extension_paths(const Path& data_dir, std::string_view id) {
    // The id is joined as given, with no check for separators or "..".
    return {join(join(data_dir, "Claude Extensions"), id),
            join(join(data_dir, "Claude Extensions Settings"), std::string(id) + ".json")};
}

Result<std::vector<ExtensionEntry>> list_extensions_in_dir(const Path& data_dir) {
    const Path root = join(data_dir, "Claude Extensions");
    struct stat st;
    // Any stat failure on the root, not only absence, gives an empty list.
    if (::stat(root.c_str(), &st) != 0) return std::vector<ExtensionEntry>();

    const DirListing listing = list_dir(root);
    if (!listing.opened())
        return fail(fmt::format("Read extension directory: {}", os_cause(listing.open_error)));
    if (listing.entry_error)
        return fail(fmt::format("Read extension entry: {}", os_cause(listing.entry_error)));

    std::vector<ExtensionEntry> out;
    for (const auto& name : listing.names) {
        const Path entry = join(root, name);
        // lstat keeps linked folders out of the list. An entry removed between listing and this
        // check is skipped; any other error fails the whole list.
        if (::lstat(entry.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;  // removed since it was listed
            return fail(fmt::format("Read extension file type: {}", last_os_cause()));
        }
        if (!S_ISDIR(st.st_mode)) continue;
        // With invalid UTF-8 the stored id is the replaced name, and the settings path is built
        // from that replaced name.
        ExtensionEntry ext{utf8::lossy(name), false};
        const Path settings = extension_paths(data_dir, ext.id).second;
        // stat follows links, and any failure counts as having no settings.
        ext.has_settings = ::stat(settings.c_str(), &st) == 0;
        out.push_back(std::move(ext));
    }
    // Sorted by the bytes of id.
    std::ranges::sort(out, {}, &ExtensionEntry::id);
    return out;
}

}  // namespace tandrel::library
