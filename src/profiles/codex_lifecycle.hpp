#pragma once
// Creating, launching and deleting Codex profiles, and the file credential
// storage that every Codex home the application creates or launches gets.
// Nothing is rolled back: a failing step leaves what the earlier steps did.

#include <string_view>

#include "profiles/installs.hpp"
#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

using paths::Path;

// Makes the top-level `cli_auth_credentials_store` of `<home>/config.toml` the
// string "file", splicing it into the text so the rest stays byte for byte; a
// file that already says so is not written. A missing file reads as empty.
// "Read {}: {}" (also for text that is not UTF-8) and "Parse {}: {}" leave the
// file untouched; "Create {}: {}" for the home, then the atomic writer's texts.
Status ensure_codex_file_auth_backend(const Path& codex_home);

// A data folder ~/Library/Application Support/Codex-{Title}, a home
// ~/.codex-{name} with file credentials, the launcher
// ~/Applications/Codex {Title}.app and the `codex` part of the entry.
Result<CodexInstall> create_codex_profile(const std::string& name);

// Opens the Codex app with `open`: the default install as it is, a profile on
// its data folder and home (after forcing file credentials there and
// repairing a launcher that predates the stored "codexHome").
Status launch_codex_install(const std::string& install_id);

// Removes a profile's launcher and `codex` part (with `delete_data`, its data
// folder and home too), or erases the default install's data and home while no
// Codex profile is left. Paths are the ones the profile's name implies; one
// that the registry records otherwise is refused before anything is removed.
Status delete_codex_profile(const std::string& install_id, bool delete_data);

}  // namespace tandrel::profiles
