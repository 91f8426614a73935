/*
 * Takes, creates and restores snapshots of profile files and tells the page through the
 * application handle. Each successful snapshot is emitted as a backup summary event, and each
 * restore as a restored event. The before-mutation and start-up paths report failure only as an
 * event, while create and restore return their result to the caller. The commands namespace binds
 * the same calls to the installed backup sources.
 */
#include "snapshots/commands.hpp"

#include "snapshots/restore.hpp"
#include "snapshots/store.hpp"

namespace tandrel::snapshots {

namespace {

void announce(AppHandle& app, const BackupManifest& m) {
    (void)app.emit(backup_event, nlohmann::json(nlohmann::ordered_json(BackupSummary::from(m))));
}

}  // namespace

void snapshot_before_mutation(AppHandle& app, std::string_view reason, std::string_view label,
                              const SourceLister& sources) {
    const auto snapshot = create_snapshot_protecting(reason, label, std::nullopt, sources);
    // Nothing is returned, so a failed snapshot reaches the page only as the error text in this
    // event.
    if (snapshot)
        announce(app, *snapshot);
    else
        (void)app.emit(backup_failed_event, nlohmann::json(snapshot.error()));
}

void snapshot_before_mutation(AppHandle& app, std::string_view reason, std::string_view label) {
    snapshot_before_mutation(app, reason, label, installed_backup_sources);
}

void run_startup_snapshot(AppHandle& app, const SourceLister& sources) {
    snapshot_before_mutation(app, "startup", "Startup safety backup", sources);
}

// The handle is taken by value, so the detached thread holding it keeps the channel alive; a null
// handle skips the snapshot.
void take_startup_snapshot(std::shared_ptr<AppHandle> app) {
    if (app) run_startup_snapshot(*app, installed_backup_sources);
}

Result<BackupManifest> create_backup(AppHandle& app, std::string_view reason,
                                     std::string_view label, const SourceLister& sources) {
    auto snapshot = create_snapshot_protecting(reason, label, std::nullopt, sources);
    if (snapshot) announce(app, *snapshot);
    return snapshot;
}

Result<RestoreSummary> restore_backup(AppHandle& app, std::string_view id,
                                      const SourceLister& sources) {
    auto summary = restore_snapshot(id, sources);
    // The emit result is dropped: a page that is gone does not change the returned summary.
    if (summary) (void)app.emit(restored_event, nlohmann::json(nlohmann::ordered_json(*summary)));
    return summary;
}

}  // namespace tandrel::snapshots

namespace tandrel::commands {

Result<std::vector<snapshots::BackupManifest>> list_backups() {
    return snapshots::list_snapshots();
}

Result<snapshots::BackupManifest> create_backup(AppHandle& app, std::string reason,
                                                std::string label) {
    return snapshots::create_backup(app, reason, label, snapshots::installed_backup_sources);
}

Result<snapshots::RestoreSummary> restore_backup(AppHandle& app, std::string id) {
    return snapshots::restore_backup(app, id, snapshots::installed_backup_sources);
}

}  // namespace tandrel::commands
