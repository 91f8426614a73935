/*
 * Lists one folder's entry names and tests whether a path, with links followed, is a folder.
 * list_dir records an opening failure and an entry-read failure separately in DirListing, and the
 * folder is closed whichever way it returns.
 */
#include "profiles/dir_listing.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "profiles/dir_handle.hpp"

namespace tandrel {

DirListing list_dir(const paths::Path& folder) {
    DirListing out;
    DirHandle dir = open_dir(folder.c_str());
    if (!dir) {
        out.open_error = errno;
        return out;
    }
    for (;;) {
        // readdir returns null both at the end and on error. Clearing errno first tells them
        // apart, and the end of the listing leaves entry_error at 0.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            out.entry_error = errno;
            return out;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        out.names.emplace_back(name);
    }
}

bool is_dir_followed(const paths::Path& p) {
    struct stat st;
    // stat follows links, so a link to a folder counts and a broken link gives false.
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tandrel
