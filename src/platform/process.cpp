/*
 * Runs a child with standard input on /dev/null and its output and error streams on two
 * close-on-exec pipes. Both pipes are drained in one poll loop until each reaches end of stream or
 * an optional deadline passes. SpawnSettings owns the posix_spawn file actions and attributes that
 * do the redirection and reset signals, and it must be prepared before the spawn. After the loop,
 * the child is killed if it timed out or the loop failed, then reaped, and its wait status becomes
 * the outcome.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "profiles/os_error.hpp"
#include "profiles/unique_fd.hpp"

extern char** environ;

namespace tandrel::platform {

namespace {

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Result<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(last_os_cause());
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Spawn settings that free the child from what this process set up for
// itself: a blocked-signal mask, and SIGPIPE ignored by the toolkit.
class SpawnSettings {
  public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attr_);
    }
    ~SpawnSettings() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    int prepare(int out_fd, int err_fd) {
        if (int rc = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0))
            return rc;
        // dup2 clears close-on-exec on the copy, so the child keeps fds 1 and 2 even though both
        // pipe ends were made O_CLOEXEC.
        if (int rc = ::posix_spawn_file_actions_adddup2(&actions_, out_fd, 1)) return rc;
        if (int rc = ::posix_spawn_file_actions_adddup2(&actions_, err_fd, 2)) return rc;
        sigset_t none;
        sigemptyset(&none);
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        if (int rc = ::posix_spawnattr_setsigmask(&attr_, &none)) return rc;
        if (int rc = ::posix_spawnattr_setsigdefault(&attr_, &pipe_signal)) return rc;
        return ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

// Waits for the child so it never lingers as a zombie; false with errno set
// when it cannot be waited for.
bool reap(pid_t pid, int& wait_status) {
    for (;;) {
        if (::waitpid(pid, &wait_status, 0) == pid) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

Result<ProcessOutcome> run_process(const ProcessRequest& request) {
    auto out_pipe = make_pipe();
    if (!out_pipe) return fail(std::move(out_pipe).error());
    auto err_pipe = make_pipe();
    if (!err_pipe) return fail(std::move(err_pipe).error());

    SpawnSettings settings;
    if (int rc = settings.prepare(out_pipe->write.get(), err_pipe->write.get()))
        return fail(os_cause(rc));

    std::vector<std::string> words;
    words.reserve(request.args.size() + 1);
    words.push_back(request.program.native());
    words.insert(words.end(), request.args.begin(), request.args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // The pointers point into words, which is neither resized nor destroyed before posix_spawn has
    // used them.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (int rc = ::posix_spawn(&pid, request.program.c_str(), settings.actions(), settings.attr(),
                               argv.data(), environ))
        return fail(os_cause(rc));
    // Only the child may hold the write ends, so its exit closes the streams.
    out_pipe->write.reset();
    err_pipe->write.reset();

    ProcessOutcome outcome;
    using Clock = std::chrono::steady_clock;
    const auto deadline = request.time_limit
                              ? std::optional<Clock::time_point>(Clock::now() + *request.time_limit)
                              : std::nullopt;
    pollfd watched[2] = {{out_pipe->read.get(), POLLIN, 0}, {err_pipe->read.get(), POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open_streams = 2;
    bool timed_out = false;
    std::string watch_error;
    char buf[1 << 16];
    while (open_streams > 0) {
        int wait_ms = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) {
                timed_out = true;
                break;
            }
            // The truncated wait is rounded up so that poll returns at or after the deadline, not
            // just before it; the cap keeps a long limit within int. Example: 2300.7 ms left
            // truncates to 2300, and the wait is 2301.
            wait_ms = static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30));
        }
        const int ready = ::poll(watched, 2, wait_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            watch_error = last_os_cause();
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // revents also reports POLLHUP and POLLERR, so a closed stream is seen here and its
            // read returns 0; a negative fd makes poll ignore that entry from then on.
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            const ssize_t n = ::read(watched[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                watched[i].fd = -1;  // end of stream (or a stream we can no longer read)
                --open_streams;
            }
        }
    }
    // Killing first keeps the reap below from blocking on a child that is still running; after
    // both streams end normally, the child is not killed and reap waits for it to exit.
    if (timed_out || !watch_error.empty()) ::kill(pid, SIGKILL);

    int wait_status = 0;
    const bool reaped = reap(pid, wait_status);
    // Reaping is attempted in every case before any return; a watch error is reported in
    // preference to a reap failure.
    if (!watch_error.empty()) return fail(std::move(watch_error));
    if (!reaped) return fail(last_os_cause());
    if (timed_out) {
        outcome.end = ProcessOutcome::End::timed_out;
        // A timed-out child reports SIGKILL, the signal it was killed with, whatever the wait
        // status says.
        outcome.status = SIGKILL;
    } else if (WIFSIGNALED(wait_status)) {
        outcome.end = ProcessOutcome::End::signaled;
        outcome.status = WTERMSIG(wait_status);
    } else {
        outcome.end = ProcessOutcome::End::exited;
        outcome.status = WEXITSTATUS(wait_status);
    }
    return outcome;
}

}  // namespace tandrel::platform
