// TEMPORARY: replaced by the shared process runner once it lands.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "profiles/profile_stats.hpp"
#include "profiles/unique_fd.hpp"
#include "profiles/utf8.hpp"

extern char** environ;

namespace tandrel::profiles {

std::optional<std::uint64_t> dir_disk_bytes(const paths::Path& folder) {
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of du; only the copy duplicated onto its stdout survives
    // into it.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    UniqueFd rd(fds[0]), wr(fds[1]);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, wr.get(), 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // -s prints a single total, -k makes it KiB, and -x keeps du on the folder's own filesystem.
    const char* argv[] = {"/usr/bin/du", "-sk", "-x", folder.c_str(), nullptr};
    pid_t pid;
    // du inherits this process's environment.
    const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end must be closed, or read would never see end-of-file after du exits.
    // It is closed before the spawn result is checked, so the failure path closes it too.
    wr.reset();
    if (rc != 0) return std::nullopt;
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(rd.get(), buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal death or a nonzero exit, which du gives for example when some entry could not be
    // read, discards the output.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const std::string text = utf8::lossy(out);
    const auto begin = text.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos) return std::nullopt;
    std::string_view token(text);
    token.remove_prefix(begin);
    // Only the first whitespace-delimited token is used: "1234\t/path\n" gives "1234".
    token = token.substr(0, token.find_first_of(" \t\r\n\f\v"));
    if (token.starts_with('+')) token.remove_prefix(1);
    std::uint64_t kib = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), kib);
    // from_chars must consume the whole token, so "12k" is rejected.
    if (ec != std::errc() || end != token.data() + token.size() || token.empty())
        return std::nullopt;
    // Multiplying would wrap above this bound. For 1234 KiB the result is 1'263'616 bytes.
    if (kib > UINT64_MAX / 1024) return std::nullopt;
    return kib * 1024;
}

}  // namespace tandrel::profiles
