#include "commands.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "net/feedback.hpp"
#include "platform/opener.hpp"
#include "profiles/path.hpp"

namespace tandrel::commands {

namespace {

// Where a reveal opens the file manager: the folder holding the item, made
// absolute so that no name is read as an option; the root shows itself.
paths::Path folder_to_show(const std::string& path) {
    paths::Path folder = paths::parent(path).value_or(paths::Path(path));
    if (!paths::is_absolute(folder)) {
        std::error_code ec;
        paths::Path cwd = std::filesystem::current_path(ec);
        folder = folder.empty() ? cwd : paths::join(cwd, folder);
    }
    return paths::normalize(folder);
}

}  // namespace

Status open_url(std::string url) {
    if (!url.starts_with("https://") && !url.starts_with("http://"))
        return fail("Only http(s) URLs are allowed");
    if (auto started = platform::open_with_desktop(url); !started)
        return fail(fmt::format("Open {}: {}", url, started.error()));
    return {};
}

Status reveal_path(std::string path) {
    struct stat st;
    // A NUL would make the system see a shorter, different path.
    if (path.find('\0') != std::string::npos || ::lstat(path.c_str(), &st) != 0)
        return fail("Path not found");
    const std::string folder = folder_to_show(path).string();
    if (auto started = platform::open_with_desktop(folder); !started)
        return fail(fmt::format("Reveal in Finder: {}", started.error()));
    return {};
}

Status send_feedback(std::string message, std::optional<std::string> email) {
    return net::post_feedback(message, email);
}

}  // namespace tandrel::commands
