#pragma once
// The snapshot store: <configuration home>/orvane/snapshots/<id>/ with
// manifest.json and data/<kind>/<sanitized install id>/<item>. Each snapshot
// writes only its own folder and nothing takes a lock, so snapshots on the
// start-up thread and on the command thread may run at once.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/file_helpers.hpp"
#include "snapshots/records.hpp"
#include "snapshots/sources.hpp"

namespace tandrel::snapshots {

// How many snapshots pruning keeps.
inline constexpr std::size_t snapshots_kept = 15;

// Numbers the snapshot attempts of this process, so that two snapshots started
// in one millisecond get distinct ids. The only state shared between commands.
inline std::atomic<std::uint64_t> snapshot_id_sequence{0};

// <configuration home>/orvane/snapshots; not created here.
Result<Path> snapshots_root();

// ASCII letters, digits, "_", "-" and "." kept; every other character (a
// non-ASCII one whatever its length, an invalid byte sequence) becomes one "_".
std::string sanitize_snapshot_id(std::string_view id);

// "%Y%m%d-%H%M%S%3f" of the UTC time, "-", the sequence modulo 10000 in four digits.
std::string format_snapshot_id(std::int64_t unix_millis, std::uint64_t sequence);

// Takes the next sequence value, then reads the clock.
std::string snapshot_dir_id();

// Takes one snapshot of everything `sources` lists, writes its manifest and
// prunes the store, sparing the snapshot named by `protect`. The snapshot's
// folder is made with an exclusive mkdir and mode 0700 (it holds copies of
// secrets), as is the store root. Fails with the root's error ("HOME is not
// set"), "Create snapshot dir: {}", the sources' error, a copy error, or
// "Serialize manifest: {}" / "Write manifest: {}"; a folder left by a failure
// has no manifest and is neither listed nor pruned.
Result<BackupManifest> create_snapshot_protecting(std::string_view reason, std::string_view label,
                                                  std::optional<std::string_view> protect,
                                                  const SourceLister& sources);

namespace detail {
// The same with the id given instead of taken: lets tests make two snapshots
// meet in one folder.
Result<BackupManifest> create_snapshot_with_id(std::string id, std::string_view reason,
                                               std::string_view label,
                                               std::optional<std::string_view> protect,
                                               const SourceLister& sources);
}  // namespace detail

// Keeps the 15 snapshots with the greatest ids (folders with a manifest),
// never removing `protect`; removes a linked snapshot folder as a link.
// Failures are ignored.
void prune_snapshots(std::optional<std::string_view> protect);

// Every snapshot whose manifest reads and parses, newest `createdAtMs` first
// (equal times in listing order). A store that cannot be listed is empty.
Result<std::vector<BackupManifest>> list_snapshots();

}  // namespace tandrel::snapshots
