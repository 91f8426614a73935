#pragma once
// Launcher apps: a compiled one-line AppleScript in ~/Applications that starts
// the real Claude Desktop or Codex app as a new instance on one profile's data
// folder (and, for Codex, the profile's CODEX_HOME).

#include <optional>
#include <string>
#include <string_view>

#include "profiles/installs.hpp"
#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

using paths::Path;

// The text with every "'" replaced by the four characters '\'' (the text first
// read as UTF-8, invalid bytes replaced by U+FFFD). No surrounding quotes: the
// caller puts the result between single quotes.
std::string shell_quote_single(std::string_view text);

// "com.orvane.<sanitized name>", "com.orvane.profile" when that is empty.
std::string launcher_bundle_identifier(std::string_view profile_name);

// The launcher script, one line with no line end:
//   do shell script "open -n -a '<app>'[ --env CODEX_HOME='<home>'] --args
//   --user-data-dir='<data>' > /dev/null 2>&1 &"
// The paths are single-quote escaped for the shell, and the whole command is
// then escaped for the AppleScript string (backslash and double quote), so no
// path can end the string. A path holding a control character is refused, as
// it could still break the script's one line.
Result<std::string> launcher_script(const Path& real_app, const Path& data_dir,
                                    const std::optional<Path>& codex_home);

// Builds (or rebuilds) the launcher at `launcher`: compiles the script with
// osacompile in a private temporary folder, then sets the bundle identifier,
// strips the quarantine and copies the real app's icon. Fatal: the clock, the
// temporary folder, the script, the launcher's parent folder, removing an old
// launcher there, the compile; the later steps are best effort.
Status compile_launcher_app(std::string_view profile_name, const Path& data_dir,
                            const Path& launcher, const Path& real_app,
                            const std::optional<Path>& codex_home);

// Rebuilds a Codex profile's launcher with `codex_home` and records that home
// as "codexHome" in the registry, once: only for an entry whose Codex part
// lacks a "codexHome" text. Best effort; never reports a failure.
void heal_codex_launcher(const CodexInstall& install, const Path& codex_home);

}  // namespace tandrel::profiles
