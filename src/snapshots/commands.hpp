#pragma once
// The snapshot commands, the safety hook of the mutating commands and the
// start-up snapshot, with the three events that tell the page about them:
// "tandrel://backup" (a BackupSummary), "tandrel://backup-failed" (the error
// text) and "tandrel://restored" (a RestoreSummary). A failure to deliver an
// event is ignored.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app_handle.hpp"
#include "snapshots/records.hpp"
#include "snapshots/sources.hpp"

namespace tandrel::snapshots {

inline constexpr std::string_view backup_event = "tandrel://backup";
inline constexpr std::string_view backup_failed_event = "tandrel://backup-failed";
inline constexpr std::string_view restored_event = "tandrel://restored";

// The safety hook: a snapshot announced by "tandrel://backup", or its error by
// "tandrel://backup-failed". Never fails and never stops the caller, which
// goes on with its own work either way.
void snapshot_before_mutation(AppHandle& app, std::string_view reason, std::string_view label,
                              const SourceLister& sources);

// The body of the start-up thread: the hook's snapshot with reason "startup"
// and label "Startup safety backup". The thread owns its share of the handle
// and lets it go when done; nobody waits for it.
void take_startup_snapshot(std::shared_ptr<AppHandle> app, const SourceLister& sources);

// The bodies behind the commands, over the given sources.
Result<BackupManifest> create_backup(AppHandle& app, std::string_view reason,
                                     std::string_view label, const SourceLister& sources);
Result<RestoreSummary> restore_backup(AppHandle& app, std::string_view id,
                                      const SourceLister& sources);

}  // namespace tandrel::snapshots
