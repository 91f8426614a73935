/*
 * Tests the command-level snapshot operations, which wrap the store and report to the application
 * through events: a manual backup, the automatic snapshot before a change, a restore, and the
 * startup snapshot. Each test captures emitted events with RecordingApp and chooses a source
 * lister: the full capture home or just the global sources. On success a summary goes out on the
 * backup or restored channel. A failure in the automatic paths is sent on the backup-failed
 * channel, while the explicit commands return their failure with no event.
 */
#include "snapshots/commands.hpp"

#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "snapshots/fixture.hpp"

namespace tandrel::snapshots {
namespace {

using namespace testing;

// Expected payload: the summary in its ordered form, turned into plain json so the comparison
// ignores key order.
nlohmann::json summary_payload(const BackupManifest& m) {
    return nlohmann::json(nlohmann::ordered_json(BackupSummary::from(m)));
}

TEST(CreateBackup, AnnouncesTheSnapshotItTook) {
    TempHome home;
    build_capture_home(home);
    RecordingApp app;
    const auto m = create_backup(app, "any reason", "Manual backup", capture_lister(home));
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->reason, "any reason");
    const auto events = app.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "tandrel://backup");
    EXPECT_EQ(events[0].second, summary_payload(*m));
    // The six keys are the summary's id, createdAtMs, reason, label, totalFiles and totalBytes.
    EXPECT_EQ(events[0].second.size(), 6u);  // no entries in the event
}

TEST(CreateBackup, AFailureIsReturnedAndNotAnnounced) {
    TempHome home;
    home.set_env("HOME", std::nullopt);
    RecordingApp app;
    EXPECT_EQ(create_backup(app, "manual", "Manual backup", global_sources_only).error(),
              "HOME is not set");
    EXPECT_TRUE(app.events().empty());
}

// The snapshot is still written when the event is refused. The later failure (no HOME) goes out as
// its message on the failure channel, and both emits are recorded even though each is refused.
TEST(SnapshotBeforeMutation, AnnouncesASnapshotOrItsFailure) {
    TempHome home;
    RecordingApp app;
    app.refuse = true;  // an event that cannot be delivered changes nothing
    snapshot_before_mutation(app, "before-apply", "Before applying changes · skills",
                             global_sources_only);
    const auto listed = list_snapshots();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().reason, "before-apply");
    EXPECT_EQ(listed->front().label, "Before applying changes · skills");

    home.set_env("HOME", std::nullopt);
    snapshot_before_mutation(app, "before-delete", "Before deleting content", global_sources_only);
    const auto events = app.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "tandrel://backup");
    EXPECT_EQ(events[0].second, summary_payload(listed->front()));
    EXPECT_EQ(events[1].first, "tandrel://backup-failed");
    EXPECT_EQ(events[1].second, nlohmann::json("HOME is not set"));
}

TEST(RestoreBackup, SendsOnlyTheRestoredEvent) {
    TempHome home;
    write_file(home / ".claude.json", "then");
    // Global sources alone capture .claude.json before it changes.
    const auto m = create_snapshot_protecting("manual", "l", std::nullopt, global_sources_only);
    ASSERT_TRUE(m) << m.error();
    write_file(home / ".claude.json", "now");
    RecordingApp app;
    const auto summary = restore_backup(app, m->id, global_sources_only);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(read_file(home / ".claude.json"), "then");
    const auto events = app.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "tandrel://restored");
    EXPECT_EQ(events[0].second, nlohmann::json(nlohmann::ordered_json(*summary)));

    RecordingApp quiet;
    // An unknown id fails on reading its manifest, and nothing is emitted.
    EXPECT_EQ(restore_backup(quiet, "missing", global_sources_only).error(),
              "Read manifest: No such file or directory (os error 2)");
    EXPECT_TRUE(quiet.events().empty());
}

// Fifteen planted snapshots plus two new ones leave fifteen in the store, while the startup and
// pre-change snapshots run on two threads at once; both must be announced with distinct ids.
TEST(StartupSnapshot, RunsBesideAHookedSnapshot) {
    TempHome home;
    for (int i = 0; i < 15; ++i)
        plant_manifest(home, fmt::format("20240101-000000000-{:04}", i), i);
    // RecordingApp locks its event list, so the two threads can emit at the same time.
    auto app = std::make_shared<RecordingApp>();
    std::thread startup([app] { run_startup_snapshot(*app, global_sources_only); });
    snapshot_before_mutation(*app, "before-delete", "Before deleting a session",
                             global_sources_only);
    startup.join();

    EXPECT_EQ(store_ids(home).size(), 15u);
    const auto events = app->events();
    ASSERT_EQ(events.size(), 2u);
    std::set<std::string> reasons;
    std::set<std::string> ids;
    for (const auto& [name, payload] : events) {
        EXPECT_EQ(name, "tandrel://backup");
        reasons.insert(payload.at("reason").get<std::string>());
        ids.insert(payload.at("id").get<std::string>());
        if (payload.at("reason") == "startup") {
            EXPECT_EQ(payload.at("label"), "Startup safety backup");
        }
    }
    EXPECT_EQ(reasons, (std::set<std::string>{"startup", "before-delete"}));
    EXPECT_EQ(ids.size(), 2u);
}

TEST(StartupSnapshot, AFailureIsAnnounced) {
    TempHome home;
    home.set_env("HOME", std::nullopt);
    auto app = std::make_shared<RecordingApp>();
    run_startup_snapshot(*app, global_sources_only);
    const auto events = app->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "tandrel://backup-failed");
    EXPECT_EQ(events[0].second, nlohmann::json("HOME is not set"));
}

}  // namespace
}  // namespace tandrel::snapshots
