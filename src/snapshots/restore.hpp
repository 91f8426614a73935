#pragma once
// Puts a snapshot's items back where they lived, then turns the items that
// were links back into links.

#include <string_view>

#include "snapshots/records.hpp"
#include "snapshots/sources.hpp"

namespace tandrel::snapshots {

// Restores the snapshot with the (sanitized) id. Before anything changes, the
// manifest's entries are checked so that no entry can reach outside the
// snapshot or name a place this program never captures, and a "before-restore"
// safety snapshot of `sources` is taken that protects the restored id from
// pruning. Each item is copied to a temporary sibling of its live path and
// swapped in; the first failure ends the restore (earlier items stay restored).
// Links are re-created with their stored text; a missing target or a failing
// step only counts as relinkSkipped.
Result<RestoreSummary> restore_snapshot(std::string_view id, const SourceLister& sources);

}  // namespace tandrel::snapshots
