#pragma once
// One folder's entry names in the order the system lists them, with the two
// ways a listing can fail kept apart: the folder cannot be opened, or an entry
// cannot be read. Callers decide which failures skip and which fail.

#include <string>
#include <vector>

#include "profiles/path.hpp"

namespace tandrel {

struct DirListing {
    int open_error = 0;              // errno of opening the folder; 0 when it opened
    int entry_error = 0;             // errno of the entry that could not be read; 0 when none
    std::vector<std::string> names;  // "." and ".." left out; names before a failed entry kept

    bool opened() const { return open_error == 0; }
};

DirListing list_dir(const paths::Path& folder);

// The entry, links followed, is a folder.
bool is_dir_followed(const paths::Path& p);

}  // namespace tandrel
