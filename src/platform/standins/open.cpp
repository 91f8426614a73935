// A stand-in for macOS's /usr/bin/open, for systems without it (Debian's
// /usr/bin/open is openvt). It starts application bundles only:
//   open [-n] -a APP.app [--env NAME=VALUE]... [--args ARG...]
//   open [-n] BUNDLE.app [--env NAME=VALUE]... [--args ARG...]
// The bundle's Contents/MacOS/<CFBundleExecutable> is started detached (its own
// session, standard streams on /dev/null) with this environment plus the
// --env values and the arguments after --args. open returns as soon as the
// program has started, without waiting for it; the program is left to init,
// which reaps it. A missing bundle, or one whose program cannot be started, is
// reported with exit status 1.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plist_xml.hpp"
#include "standin_files.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace tandrel::standins;

namespace {

int usage() {
    std::cerr << "usage: open [-n] (-a APP.app | BUNDLE.app) [--env NAME=VALUE]... [--args ...]\n";
    return 1;
}

bool is_folder(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> bundle_executable(const fs::path& bundle) {
    const auto plist = read_whole_file(bundle / "Contents" / "Info.plist");
    if (!plist) return std::nullopt;
    const auto dict = parse_root_dict(*plist);
    if (!dict) return std::nullopt;
    const PlistEntry* entry = find_entry(*dict, "CFBundleExecutable");
    if (!entry) return std::nullopt;
    return string_value(*plist, *entry);
}

// Starts the program in a grandchild so that nothing waits for it; an exec
// failure comes back through a pipe that a successful exec closes.
int start_detached(const fs::path& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env) {
    std::vector<char*> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    std::vector<std::string> arg_copy = args;
    for (std::string& a : arg_copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_copy = env;
    std::vector<char*> envp;
    for (std::string& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        std::cerr << "open: pipe: " << std::strerror(errno) << "\n";
        return 1;
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        std::cerr << "open: fork: " << std::strerror(errno) << "\n";
        return 1;
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t app = ::fork();
        if (app != 0) ::_exit(app < 0 ? 1 : 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (null > 2) ::close(null);
        }
        ::execve(program_text.c_str(), argv.data(), envp.data());
        const int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        std::cerr << "open: cannot start " << program_text << ": " << std::strerror(err) << "\n";
        return 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "open: cannot start " << program_text << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> app;
    std::optional<std::string> bundle;
    std::map<std::string, std::string> env_values;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-n") continue;  // every start is a new instance here
        if (arg == "-a" && i + 1 < argc) {
            app = argv[++i];
        } else if (arg == "--env" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            const auto eq = value.find('=');
            if (eq == std::string_view::npos || eq == 0) return usage();
            env_values[std::string(value.substr(0, eq))] = std::string(value.substr(eq + 1));
        } else if (arg == "--args") {
            args.assign(argv + i + 1, argv + argc);
            break;
        } else if (!arg.starts_with('-') && !bundle) {
            bundle = arg;
        } else {
            return usage();
        }
    }
    if (app.has_value() == bundle.has_value()) return usage();

    const fs::path target = app ? *app : *bundle;
    if (!is_folder(target)) {
        if (app)
            std::cerr << "Unable to find application named '" << *app << "'\n";
        else
            std::cerr << "The file " << *bundle << " does not exist.\n";
        return 1;
    }
    const auto executable = bundle_executable(target);
    if (!executable || executable->empty() || executable->find('/') != std::string::npos) {
        std::cerr << "open: " << target.string()
                  << " names no program (CFBundleExecutable in Contents/Info.plist)\n";
        return 1;
    }

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        if (!env_values.contains(std::string(entry.substr(0, entry.find('=')))))
            env.emplace_back(entry);
    }
    for (const auto& [name, value] : env_values) env.push_back(name + "=" + value);

    return start_detached(target / "Contents" / "MacOS" / *executable, args, env);
}
