#include "platform/system_tools.hpp"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace tandrel::platform {

namespace {

std::mutex table_mutex;
std::optional<SystemTools> replaced_table;

std::optional<Path> executable_path() {
#if defined(__APPLE__)
    char buf[PATH_MAX];
    std::uint32_t size = sizeof buf;
    // The call fails when buf is too small, and that case gives no path rather than a cut one.
    if (_NSGetExecutablePath(buf, &size) != 0) return std::nullopt;
    return Path(buf);
#else
    char buf[PATH_MAX];
    // readlink neither terminates the text nor reports truncation, so the string is built from
    // exactly n bytes.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::nullopt;
    return Path(std::string(buf, static_cast<std::size_t>(n)));
#endif
}

}  // namespace

Path libexec_dir() {
    // For "/opt/t/bin/tandrel" the result is "/opt/t/bin/libexec"; with no executable path or an
    // empty parent, the fixed system folder is used.
    if (const auto exe = executable_path()) {
        if (const auto folder = paths::parent(*exe); folder && !folder->empty())
            return paths::join(*folder, "libexec");
    }
    return "/usr/libexec/tandrel";
}

SystemTools default_system_tools() {
#if defined(__APPLE__)
    return SystemTools{
        .open = "/usr/bin/open",
        .ps = "/bin/ps",
        .lsof = "/usr/sbin/lsof",
        .du = "/usr/bin/du",
        .mdfind = "/usr/bin/mdfind",
        .osacompile = "/usr/bin/osacompile",
        .plist_buddy = "/usr/libexec/PlistBuddy",
        .xattr = "/usr/bin/xattr",
        .touch = "/usr/bin/touch",
    };
#else
    const Path libexec = libexec_dir();
    return SystemTools{
        .open = paths::join(libexec, "open"),
        .ps = "/bin/ps",
        .lsof = "/usr/bin/lsof",
        .du = "/usr/bin/du",
        .mdfind = paths::join(libexec, "mdfind"),
        .osacompile = paths::join(libexec, "osacompile"),
        .plist_buddy = paths::join(libexec, "PlistBuddy"),
        .xattr = paths::join(libexec, "xattr"),
        .touch = "/usr/bin/touch",
    };
#endif
}

SystemTools system_tools() {
    {
        const std::lock_guard lock(table_mutex);
        if (replaced_table) return *replaced_table;
    }
    return default_system_tools();
}

ScopedSystemTools::ScopedSystemTools(SystemTools tools) {
    const std::lock_guard lock(table_mutex);
    // previous_ keeps whatever was in force, including no replacement, so the destructor restores
    // exactly that.
    previous_ = std::exchange(replaced_table, std::move(tools));
}

ScopedSystemTools::~ScopedSystemTools() {
    const std::lock_guard lock(table_mutex);
    replaced_table = std::move(previous_);
}

Path applications_root() {
    // An empty value counts as unset.
    const char* root = std::getenv("TANDREL_APPS_ROOT");
    if (root && *root) return Path(root);
    return "/Applications";
}

}  // namespace tandrel::platform
