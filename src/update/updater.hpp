#pragma once
// The self-updater: checks the service's manifest, downloads this platform's
// package with progress, verifies its minisign signature against the key the
// build trusts, and replaces the executable atomically. Restarting afterwards
// is the caller's (the process-control bridge).
//
// The blocking steps are free functions; `Updater` runs them one at a time on
// its own worker thread and holds what a check found and what a download
// verified between the page's operations.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "profiles/path.hpp"
#include "profiles/result.hpp"
#include "update/manifest.hpp"

namespace tandrel::update {

struct Settings {
    std::string manifest_url;     // the service address + "/releases/latest.json"
    std::string public_key;       // base64 of the minisign public-key file
    std::string current_version;  // a semantic version
    std::string platform;         // the manifest's key, e.g. "linux-x86_64"
    // The file an install replaces; none for the running executable.
    std::optional<paths::Path> executable;
    std::chrono::milliseconds check_timeout{30000};
    std::chrono::seconds download_stall{60};
};

// The build's settings: the configured service address and key, version
// "0.11.0" and this platform.
Settings product_settings();

// An update newer than the running version.
struct Update {
    std::string version;
    std::string current_version;
    std::optional<std::string> date;  // the manifest's "pub_date"
    std::optional<std::string> body;  // the manifest's "notes"
    PlatformPackage package;
};

// What `updater:check` resolves with: {version, currentVersion, date, body}.
void to_json(nlohmann::ordered_json& j, const Update& u);

inline constexpr std::string_view progress_event = "tandrel://updater-progress";

struct DownloadEvent {
    enum class Kind { started, progress, finished };
    Kind kind;
    std::optional<std::uint64_t> content_length;  // started
    std::uint64_t chunk_length = 0;               // progress
};

// The event's payload: {"event":"Started","data":{"contentLength":N|null}},
// {"event":"Progress","data":{"chunkLength":N}} or {"event":"Finished"}.
nlohmann::json progress_payload(const DownloadEvent& e);

// Reads the manifest; none when its version is not above the current one.
Result<std::optional<Update>> check_for_update(const Settings& s,
                                               const std::atomic<bool>* cancel = nullptr);

// Downloads the update's package and returns its bytes once the signature has
// verified against `s.public_key`. Events: started, one per chunk, finished
// (after the last byte, before the check). Nothing is written anywhere.
Result<std::string> download_update(const Update& u, const Settings& s,
                                    const std::function<void(const DownloadEvent&)>& on_event,
                                    const std::atomic<bool>* cancel = nullptr);

// Replaces the regular file at `executable` with `package` through a sibling
// temporary file, fsync and a rename; its permission bits are kept.
Status install_update(const paths::Path& executable, std::string_view package);

// The executable this process runs ("/proc/self/exe" resolved).
Result<paths::Path> running_executable();

class Updater {
  public:
    using Reply = std::function<void(Result<nlohmann::ordered_json>)>;
    using ProgressSink = std::function<void(const nlohmann::json& payload)>;

    // `progress` receives the download events' payloads on the worker thread.
    Updater(Settings settings, ProgressSink progress);
    // Abandons a transfer in flight, answers queued operations with a failure
    // and joins the worker.
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Queues the shell operation `op` and returns at once; `done` is called
    // once, on the worker thread. False (and `done` never called) when `op` is
    // not one of "updater:check", "updater:download", "updater:install",
    // "updater:download_and_install".
    //   check: resolves null or the update, which is held for the next steps;
    //   download: fetches and verifies the held update, resolves null;
    //   install: installs the downloaded package, resolves null;
    //   download_and_install: both.
    bool run(std::string_view op, Reply done);

  private:
    using Job = std::function<Result<nlohmann::ordered_json>()>;

    Result<nlohmann::ordered_json> do_check();
    Result<nlohmann::ordered_json> do_download();
    Result<nlohmann::ordered_json> do_install();
    void work();

    const Settings settings_;
    const ProgressSink progress_;
    std::atomic<bool> stopping_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<Job, Reply>> queue_;

    // Touched only by the worker thread.
    std::optional<Update> pending_;
    std::optional<std::string> package_;  // verified bytes of `pending_`

    std::thread worker_;  // last: starts after everything above exists
};

}  // namespace tandrel::update
