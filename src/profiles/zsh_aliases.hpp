#pragma once
// The managed block of ~/.zshrc that holds one `claude-<name>` alias per
// Claude Code profile. The file is read and written whole on every call; the
// rest of it is the user's and stays as it was.

#include <string>
#include <string_view>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

using paths::Path;

inline constexpr std::string_view kZshBlockStart = "# >>> orvane managed (do not edit)";
inline constexpr std::string_view kZshBlockEnd = "# <<< orvane managed";

// "alias <name>='CLAUDE_CONFIG_DIR=<folder> claude'", the folder read as UTF-8
// with invalid bytes replaced. A folder holding any character outside
// [A-Za-z0-9/._+@%:,-] is single-quoted inside the alias body, so that zsh
// hands Claude Code that very folder when the alias is expanded.
std::string zsh_alias_line(std::string_view alias_name, const Path& config_dir);

// The text with `line` as the last line of the managed block: the block is
// rebuilt in place without the alias's earlier lines, or appended after one
// blank line when the text holds no complete block.
std::string text_with_zsh_alias(std::string_view text, std::string_view alias_name,
                                std::string_view line);

// The text without any line of the alias, inside the block or not, and without
// the marker lines of a block left empty. Line ends become line feeds.
std::string text_without_zsh_alias(std::string_view text, std::string_view alias_name);

// Adds the alias to ~/.zshrc and returns the file's path. A missing file is
// created; a link there stays and its target receives the text. "HOME is not
// set", "Read {}: {}" (nothing written), "Write {}: {}".
Result<Path> write_zsh_alias_block(std::string_view alias_name, const Path& config_dir);

// Takes the alias out of ~/.zshrc, rewriting the file even when no line
// matched. A missing file is left missing. Same failures as adding.
Status remove_zsh_alias_line(std::string_view alias_name);

}  // namespace tandrel::profiles
