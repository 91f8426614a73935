#pragma once
// The desktop's opener for web addresses and folders: `xdg-open`, else
// `gio open`, found through the search path and started without waiting.

#include <string>
#include <string_view>
#include <vector>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::platform {

struct Opener {
    paths::Path program;                 // absolute
    std::vector<std::string> lead_args;  // before the item ("open" for gio)
};

// The first executable `xdg-open` in `search_path` (":"-separated, as PATH),
// else the first `gio`. Fails with the cause of a spawn that found no program
// ("No such file or directory (os error 2)").
Result<Opener> find_opener(std::string_view search_path);

// The same over the process's PATH.
Result<Opener> find_opener();

// Starts the opener on `item` with the application's standard streams and
// returns its process id at once; a detached thread reaps it, so no zombie
// stays. Fails with the cause when it cannot be started.
Result<int> start_opener(const Opener& opener, const std::string& item);

// `find_opener` over PATH, then `start_opener`.
Result<int> open_with_desktop(const std::string& item);

}  // namespace tandrel::platform
