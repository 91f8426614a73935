#pragma once
// Command bodies that are more than a call into one subsystem: the shell's own
// services (feedback, links, file reveal).

#include <optional>
#include <string>

#include "profiles/result.hpp"

namespace tandrel::commands {

// Opens an http(s) address in the browser through the desktop's opener,
// without waiting. "Only http(s) URLs are allowed" for any other text;
// "Open {url}: {cause}" when the opener cannot be started.
Status open_url(std::string url);

// Shows the folder holding the item at `path` (a link itself counts) in the
// file manager, without waiting. "Path not found" when nothing stands there;
// "Reveal in Finder: {cause}" when the opener cannot be started.
Status reveal_path(std::string path);

// Posts the message and the optional e-mail to the feedback service.
Status send_feedback(std::string message, std::optional<std::string> email);

}  // namespace tandrel::commands
