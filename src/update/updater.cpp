/*
 * Finds, downloads, verifies and installs application updates. `check_for_update` fetches the
 * manifest and returns an Update only for a strictly newer version. `download_update` fetches the
 * package and verifies its minisign signature. `install_update` replaces the executable with the
 * verified bytes. `Updater` runs these steps as queued jobs on a single worker thread, in arrival
 * order. Its `pending_` update and downloaded `package_` are only used inside those jobs, and they
 * must be filled by a check and then a download before an install can succeed.
 */
#include "update/updater.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "net/http.hpp"
#include "net/service_settings.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/json_fields.hpp"
#include "profiles/os_error.hpp"
#include "update/minisign.hpp"
#include "update/semver.hpp"

namespace tandrel::update {

Settings product_settings() {
    Settings s;
    s.manifest_url = net::service_address() + "/releases/latest.json";
    s.public_key = net::update_public_key();
    s.current_version = net::app_version();
    s.platform = current_platform();
    return s;
}

void to_json(nlohmann::ordered_json& j, const Update& u) {
    j = nlohmann::ordered_json::object();
    j["version"] = u.version;
    j["currentVersion"] = u.current_version;
    j["date"] = or_null(u.date);
    j["body"] = or_null(u.body);
}

// Each event becomes an "event" name with its "data". "Started" carries the content length, or
// null when it is unknown. "Progress" carries the size of one chunk. "Finished" has no data, and
// it is also what any other kind falls through to after the switch.
nlohmann::json progress_payload(const DownloadEvent& e) {
    switch (e.kind) {
        case DownloadEvent::Kind::started:
            return {{"event", "Started"},
                    {"data",
                     {{"contentLength", e.content_length ? nlohmann::json(*e.content_length)
                                                         : nlohmann::json(nullptr)}}}};
        case DownloadEvent::Kind::progress:
            return {{"event", "Progress"}, {"data", {{"chunkLength", e.chunk_length}}}};
        case DownloadEvent::Kind::finished:
            break;
    }
    return {{"event", "Finished"}};
}

Result<std::optional<Update>> check_for_update(const Settings& s, const std::atomic<bool>* cancel) {
    // The build's own version is parsed first, so a malformed version fails before any network
    // request is made.
    const auto current = parse_version(s.current_version);
    if (!current)
        return fail(fmt::format("This build's version \"{}\" is not a semantic version",
                                s.current_version));
    net::TransferLimits limits;
    limits.total = s.check_timeout;
    limits.follow_redirects = true;
    limits.cancel = cancel;
    auto text = net::get(s.manifest_url, limits);
    if (!text) return fail(fmt::format("Couldn't check for updates ({})", text.error()));
    auto manifest = parse_manifest(*text, s.platform);
    if (!manifest) return fail(std::move(manifest).error());

    // An equal or older manifest version means no update. For example, with 1.0.0 running, a
    // manifest for 1.0.0-rc.1 compares as less and gives none.
    if (compare(manifest->version, *current) <= 0) return std::optional<Update>();
    // A missing package is an error only once a newer version is known to exist.
    if (!manifest->package)
        return fail(
            fmt::format("Tandrel {} has no package for {}", manifest->version_text, s.platform));
    return std::optional<Update>(Update{manifest->version_text, s.current_version,
                                        std::move(manifest->pub_date), std::move(manifest->notes),
                                        std::move(*manifest->package)});
}

Result<std::string> download_update(const Update& u, const Settings& s,
                                    const std::function<void(const DownloadEvent&)>& on_event,
                                    const std::atomic<bool>* cancel) {
    // Everything needed to judge the package is checked before any byte moves.
    if (s.public_key.empty())
        return fail("This build has no update public key, so it can't verify updates");
    const auto key_file = decode_base64(s.public_key);
    if (!key_file) return fail("The update public key of this build is not a minisign public key");
    auto key = parse_public_key(*key_file);
    if (!key) return fail(std::move(key).error());
    const auto signature = decode_base64(u.package.signature);
    if (!signature) return fail("The update's signature is not a minisign signature");

    net::TransferLimits limits;
    // Only a stall limit is set, unlike the check's total limit, so a large package on a slow but
    // steady link is not cut off.
    limits.stall = s.download_stall;
    limits.follow_redirects = true;
    limits.cancel = cancel;
    net::BodySink sink;
    sink.on_start = [&](std::optional<std::uint64_t> length) {
        on_event({DownloadEvent::Kind::started, length, 0});
    };
    sink.on_chunk = [&](std::string_view chunk) {
        on_event({DownloadEvent::Kind::progress, std::nullopt, chunk.size()});
    };
    auto package = net::get(u.package.url, limits, &sink);
    if (!package) return fail(fmt::format("Couldn't download the update ({})", package.error()));
    on_event({DownloadEvent::Kind::finished, std::nullopt, 0});

    // The whole package is held in memory and verified before it is returned. Unverified bytes
    // never reach the caller.
    TANDREL_TRY(verify_minisign(*package, *signature, *key));
    return std::move(*package);
}

Status install_update(const paths::Path& executable, std::string_view package) {
    const auto failed = [](std::string why) {
        return fail(fmt::format("Couldn't install the update: {}", why));
    };
    struct stat st;
    // `lstat` does not follow links, so a symbolic link at the target fails the regular-file check
    // instead of being written through.
    if (::lstat(executable.c_str(), &st) != 0)
        return failed(fmt::format("{}: {}", paths::display(executable), last_os_cause()));
    if (!S_ISREG(st.st_mode))
        return failed(fmt::format("{} is not a regular file", paths::display(executable)));
    if (auto written = write_string_atomically(executable, package); !written) {
        // A half-written temporary of an executable's size is not left behind.
        if (const auto name = paths::name(executable)) {
            const paths::Path temp =
                paths::join(paths::parent(executable).value_or("."), "." + *name + ".tmp");
            ::unlink(temp.c_str());
        }
        return failed(std::move(written).error());
    }
    return {};
}

Result<paths::Path> running_executable() {
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0)
        return fail(fmt::format("Couldn't find the running executable: {}", last_os_cause()));
    // `readlink` neither terminates the text nor reports truncation, so a result that fills the
    // buffer is treated as too long.
    if (static_cast<std::size_t>(n) >= buf.size())
        return fail(
            fmt::format("Couldn't find the running executable: {}", os_cause(ENAMETOOLONG)));
    buf.resize(static_cast<std::size_t>(n));
    return paths::Path(buf);
}

Updater::Updater(Settings settings, ProgressSink progress)
    : settings_(std::move(settings)), progress_(std::move(progress)), worker_([this] { work(); }) {}

// `stopping_` is set under the mutex so the worker's wait cannot miss it. The same flag is passed
// to transfers as their cancel flag, so a running check or download is also asked to stop before
// `join` waits for it.
Updater::~Updater() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

// Returns false for an unknown operation without calling `done`. Known operations are queued, and
// `done` later receives the job's result on the worker thread.
bool Updater::run(std::string_view op, Reply done) {
    Job job;
    if (op == "updater:check") {
        job = [this] { return do_check(); };
    } else if (op == "updater:download") {
        job = [this] { return do_download(); };
    } else if (op == "updater:install") {
        job = [this] { return do_install(); };
    } else if (op == "updater:download_and_install") {
        // The install runs only if the download succeeded. Otherwise the download's failure is the
        // reply.
        job = [this]() -> Result<nlohmann::ordered_json> {
            TANDREL_TRY(do_download());
            return do_install();
        };
    } else {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(job), std::move(done));
    }
    wake_.notify_one();
    return true;
}

void Updater::work() {
    for (;;) {
        std::pair<Job, Reply> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The loop stops even if jobs are still queued. Those jobs are failed below instead of
            // being run.
            if (stopping_) break;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        // The job and its reply run outside the lock, so `run` can keep queueing while a download
        // is in progress.
        next.second(next.first());
    }
    // Whatever was still queued is answered, never left hanging.
    std::deque<std::pair<Job, Reply>> rest;
    {
        std::lock_guard lock(mutex_);
        rest.swap(queue_);
    }
    for (auto& [job, reply] : rest) reply(fail("The updater has stopped"));
}

Result<nlohmann::ordered_json> Updater::do_check() {
    auto found = check_for_update(settings_, &stopping_);
    // A failed check keeps what an earlier one found, so it can still be installed.
    if (!found) return fail(std::move(found).error());
    // No newer version clears both the pending update and any downloaded package.
    if (!*found) {
        pending_.reset();
        package_.reset();
        return nlohmann::ordered_json(nullptr);
    }
    // A package downloaded earlier is kept only if the new check names the same version and URL,
    // so re-checking does not force a new download.
    if (!pending_ || pending_->version != (*found)->version ||
        pending_->package.url != (*found)->package.url)
        package_.reset();
    pending_ = std::move(**found);
    return nlohmann::ordered_json(*pending_);
}

Result<nlohmann::ordered_json> Updater::do_download() {
    if (!pending_) return fail("No update to download: check for updates first");
    // Cleared before the download starts, so a failed or cancelled download leaves nothing that
    // `do_install` could install.
    package_.reset();
    auto bytes = download_update(
        *pending_, settings_,
        [this](const DownloadEvent& e) {
            if (progress_) progress_(progress_payload(e));
        },
        &stopping_);
    if (!bytes) return fail(std::move(bytes).error());
    package_ = std::move(*bytes);
    return nlohmann::ordered_json(nullptr);
}

Result<nlohmann::ordered_json> Updater::do_install() {
    if (!package_) return fail("No update downloaded: download it first");
    paths::Path target;
    // A configured executable path takes precedence over the path of the running process.
    if (settings_.executable) {
        target = *settings_.executable;
    } else {
        auto running = running_executable();
        if (!running) return fail(std::move(running).error());
        target = std::move(*running);
    }
    TANDREL_TRY(install_update(target, *package_));
    // Both are cleared only after a successful install. After a failure, the install can be
    // retried without downloading again.
    package_.reset();
    pending_.reset();
    return nlohmann::ordered_json(nullptr);
}

}  // namespace tandrel::update
