#pragma once
// Finding one session file from what the front end names it by: a path, a
// session id, a part of a path, a Codex thread name, or nothing (the latest).
// Resolution only reads; finding nothing is its only negative answer.

#include <optional>
#include <string>
#include <string_view>

#include "profiles/path.hpp"

namespace tandrel::convert {

std::optional<paths::Path> resolve_claude_session(std::string_view query,
                                                  const paths::Path& claude_home);

std::optional<paths::Path> resolve_codex_session(std::string_view query,
                                                 const paths::Path& codex_home);

// By world: exactly "codex" looks in a Codex home, anything else in a Claude
// Code folder. The path comes back as text, invalid UTF-8 replaced.
std::optional<std::string> resolve_session_file(std::string_view query, const paths::Path& home,
                                                std::string_view world);

}  // namespace tandrel::convert
