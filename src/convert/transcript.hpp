#pragma once
// One session of either program rendered as Markdown: a header with the
// working folder and model, then a section per turn.

#include <string>
#include <string_view>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::convert {

// World exactly "codex": `home` is a Codex home; anything else: a Claude Code
// folder. Fails only with "Session not found: {}".
Result<std::string> session_transcript(std::string_view query, const paths::Path& home,
                                       std::string_view world);

}  // namespace tandrel::convert
