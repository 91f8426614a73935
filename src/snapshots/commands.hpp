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

// The safety hook that the mutating commands call before they change
// anything: a snapshot of every install, announced by "tandrel://backup", or
// its error by "tandrel://backup-failed". Never fails and never stops the
// caller, which goes on with its own work either way.
void snapshot_before_mutation(AppHandle& app, std::string_view reason, std::string_view label);

// The body of the start-up thread: the hook's snapshot with reason "startup"
// and label "Startup safety backup". The thread gets its own share of the
// handle and lets it go when done; nobody waits for it:
//     std::thread(snapshots::take_startup_snapshot, std::make_shared<H>(handle)).detach();
void take_startup_snapshot(std::shared_ptr<AppHandle> app);

// The same over the given sources (tests hand in their own).
void snapshot_before_mutation(AppHandle& app, std::string_view reason, std::string_view label,
                              const SourceLister& sources);
void run_startup_snapshot(AppHandle& app, const SourceLister& sources);
Result<BackupManifest> create_backup(AppHandle& app, std::string_view reason,
                                     std::string_view label, const SourceLister& sources);
Result<RestoreSummary> restore_backup(AppHandle& app, std::string_view id,
                                      const SourceLister& sources);

}  // namespace tandrel::snapshots

namespace tandrel::commands {

// Every snapshot, newest first, entries included; an empty list while there
// is no store. Fails only without a configuration home ("HOME is not set").
Result<std::vector<snapshots::BackupManifest>> list_backups();

// Takes a snapshot with the reason and label as given (the backups dialog
// sends "manual", "Manual backup") and announces it by "tandrel://backup"; a
// failure is returned and announced by nothing.
Result<snapshots::BackupManifest> create_backup(AppHandle& app, std::string reason,
                                                std::string label);

// Restores the snapshot (after its own safety snapshot, which is not
// announced) and announces the result by "tandrel://restored"; a failure is
// returned and announced by nothing.
Result<snapshots::RestoreSummary> restore_backup(AppHandle& app, std::string id);

}  // namespace tandrel::commands
