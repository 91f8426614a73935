#pragma once
// Creating, launching and deleting Claude Desktop profiles, and creating
// Claude Code profiles (which go with the Claude Desktop profile of the same
// name when that is deleted). Nothing is rolled back: a failing step leaves
// what the earlier steps did, and its text is the command's.

#include <string>
#include <string_view>

#include "profiles/installs.hpp"
#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

using paths::Path;

// A data folder ~/Library/Application Support/Claude-{Title}, its launcher
// ~/Applications/Claude {Title}.app and a new registry entry.
Result<DesktopInstall> create_desktop_profile(const std::string& name);

// A folder ~/.claude-{name} (seeded from ~/.claude when asked), its alias
// claude-{name} in ~/.zshrc, and the `code` part of the entry of that name.
Result<CodeInstall> create_code_profile(const std::string& name, bool seed_from_default);

// Opens the install with `open`, waiting for it to return.
Status launch_desktop_install(const std::string& install_id);

// Removes a profile's launcher, alias and registry parts (with `delete_data`,
// its folders too), or erases the default install's data. Every path removed
// is the one the profile's name implies; one that the registry records
// otherwise is refused before anything is removed.
Status delete_desktop_profile(const std::string& install_id, bool delete_data);

// Copies ~/.claude's top level into a new folder, leaving out "todos",
// "statsig", "projects", "shell-snapshots", any name holding "credential"
// and every link.
Status copy_seed_dir(const Path& source, const Path& target);

// Removes a profile folder, its links resolved, only when it lies at least two
// levels below HOME, or one level below it as ".claude-*", ".codex-*" or
// ".codex". A missing folder is success.
Status remove_data_dir(const Path& folder);

// The checks of `remove_data_dir` alone: the canonical folder it would
// remove, none when nothing is there, or its refusal. Lets a command check
// every folder before it removes the first.
Result<std::optional<Path>> data_dir_removal_target(const Path& folder);

// The registry's `stored` path is `implied`, the path formed from the
// profile's name, and that path is an entry of `folder`.
bool is_implied_path(std::string_view stored, const Path& implied, const Path& folder);

}  // namespace tandrel::profiles
