/*
 * Finds the desktop opener by walking a colon-separated search path for xdg-open, then gio, and
 * spawns it without waiting. search joins each entry with the program name, makes relative results
 * absolute against the current folder, and keeps only regular files this process may execute.
 * start_opener builds an argument vector of program, lead arguments and item, spawns it with the
 * inherited environment, and gives the child to a detached thread that reaps it.
 */
#include "platform/opener.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "profiles/os_error.hpp"

extern char** environ;

namespace tandrel::platform {

namespace {

bool is_executable_file(const paths::Path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Like execvp's search: empty entries mean the current folder; only absolute
// results are kept, so the opener never depends on where the app was started.
std::optional<paths::Path> search(std::string_view search_path, std::string_view name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = search_path.find(':', start);
        std::string_view dir = search_path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (dir.empty()) dir = ".";
        paths::Path candidate = paths::join(paths::Path(std::string(dir)), std::string(name));
        // A relative entry, such as "." for an empty one, is resolved now; when the current folder
        // cannot be read, the candidate is emptied and skipped.
        if (!paths::is_absolute(candidate)) {
            std::error_code ec;
            candidate = paths::join(std::filesystem::current_path(ec), candidate);
            if (ec) candidate.clear();
        }
        if (!candidate.empty() && is_executable_file(candidate)) return candidate;
        // Example: "/a::/b" tries /a, then the current folder, then /b; the last piece has no ':'
        // after it and ends the search.
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

}  // namespace

Result<Opener> find_opener(std::string_view search_path) {
    if (auto xdg = search(search_path, "xdg-open")) return Opener{*xdg, {}};
    if (auto gio = search(search_path, "gio")) return Opener{*gio, {"open"}};
    return fail(os_cause(ENOENT));
}

Result<Opener> find_opener() {
    const char* path = std::getenv("PATH");
    // execvp's default search path when PATH is unset.
    return find_opener(path ? path : "/bin:/usr/bin");
}

Result<int> start_opener(const Opener& opener, const std::string& item) {
    std::vector<std::string> args;
    args.push_back(opener.program.string());
    args.insert(args.end(), opener.lead_args.begin(), opener.lead_args.end());
    args.push_back(item);
    std::vector<char*> argv;
    // These pointers point into args, which must stay alive and unchanged until posix_spawn has
    // used them.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int err =
        ::posix_spawn(&pid, opener.program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) return fail(os_cause(err));
    // pid is captured by value because the thread outlives this call; waitpid is retried only
    // while a signal interrupts it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return static_cast<int>(pid);
}

Result<int> open_with_desktop(const std::string& item) {
    auto opener = find_opener();
    if (!opener) return fail(std::move(opener).error());
    return start_opener(*opener, item);
}

}  // namespace tandrel::platform
