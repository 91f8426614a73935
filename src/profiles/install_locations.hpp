#pragma once
// Where the three outside programs keep their folders and where their apps are
// installed. Every routine reads the environment and the disk afresh, writes
// nothing, and fails only with "HOME is not set".

#include <optional>
#include <string_view>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

using paths::Path;

// ~/Library/Application Support/Claude
Result<Path> default_desktop_data_dir();
// ~/.claude
Result<Path> default_code_config_dir();
// ~/.claude.json
Result<Path> claude_code_config_path();
// ~/Library/Application Support/Codex
Result<Path> default_codex_desktop_data_dir();
// CODEX_HOME when it is set, valid UTF-8 and not empty (used unchanged, HOME
// not read), else ~/.codex.
Result<Path> codex_home_dir();

// A profile's folders and launchers from its registry name. The first four
// title-case the text they are given without sanitizing it; the Codex home
// sanitizes it.
Result<Path> default_data_dir_for(std::string_view name);     // .../Claude-{Title}
Result<Path> default_app_path_for(std::string_view name);     // ~/Applications/Claude {Title}.app
Result<Path> codex_data_dir_for(std::string_view name);       // .../Codex-{Title}
Result<Path> codex_launcher_path_for(std::string_view name);  // ~/Applications/Codex {Title}.app
Result<Path> codex_home_dir_for(std::string_view name);       // ~/.codex-{sanitized}

// The installed Claude.app: the applications folder first, then
// ~/Applications; none when neither exists (links followed).
Result<std::optional<Path>> find_claude_app();

// Codex.app, then ChatGPT.app, in the same two folders; otherwise the first
// existing ".app" that Spotlight reports for the Codex and ChatGPT bundle
// identifiers inside one of those two folders (links resolved). Not finding
// one, or Spotlight failing, is no error.
Result<std::optional<Path>> find_codex_app();

}  // namespace tandrel::profiles
