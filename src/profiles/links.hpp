#pragma once
// The primitives of sharing by symbolic link, and the move-aside backup that
// keeps whatever a link is about to replace.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "profiles/file_helpers.hpp"

namespace tandrel {

// A link at `link` whose text is `target` exactly. Replaces nothing: any entry
// already there makes it fail with "Link {} -> {}: {}".
Status symlink_path(const Path& target, const Path& link);

// The digest of a link's fully resolved target; none for anything that is not
// itself a link, or a link that does not resolve.
std::optional<std::string> symlink_target_digest(const Path& p);

// The two (canonical) folders are one, compared component by component.
bool would_cycle_or_selflink(const Path& a, const Path& b);

// Copies into `pool` every file of the tree at `from` that has no counterpart
// there; never overwrites, never deletes. Returns how many were copied.
Result<std::uint64_t> merge_dir_union(const Path& from, const Path& pool);

// A link at `p` becomes a real copy of the folder it points to (true); anything
// else is left alone (false). A link to a folder that holds the link itself is
// refused, since the copy would never end.
Result<bool> make_dir_symlink_independent(const Path& p);

// Moves whatever stands at `p` into `<base>/Orvane Backups/<label>-<stamp>/`
// under its own name and returns where it went; none when nothing stood there.
// Never overwrites an earlier backup.
Result<std::optional<Path>> backup_existing_path(const Path& p, const Path& base,
                                                 std::string_view label);

}  // namespace tandrel
