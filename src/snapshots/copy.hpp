#pragma once
// The copy that fills a snapshot and stages a restore. It follows links, so a
// linked item is stored as a real copy of what it reaches.

#include <cstdint>

#include "profiles/file_helpers.hpp"

namespace tandrel::snapshots {

// Entries this many levels below the item are not copied; bounds link cycles.
inline constexpr unsigned max_copy_depth = 65;

// Copies the tree at `source` (links followed) to `destination`, adding the
// regular files copied and their bytes to the counters. What cannot be read
// (missing, dangling, unreadable folder or entry) and what is neither a folder
// nor a regular file are passed over. Fails with "Create {}: {}" (destination)
// or "Copy {}: {}" (source). Nothing is fsynced: a snapshot is a convenience
// copy, and syncing each file would make it several times slower.
Status snapshot_copy(const Path& source, const Path& destination, std::uint64_t& files,
                     std::uint64_t& bytes, unsigned depth);

}  // namespace tandrel::snapshots
