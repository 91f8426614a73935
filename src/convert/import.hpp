#pragma once
// The two conversions of one session. Each reads one source file, writes one
// new session into the other program's default folder and leaves the source
// as it was.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::convert {

struct ImportResult {
    std::string from;        // the source file (invalid UTF-8 replaced)
    std::string path;        // the written file, likewise
    std::string session_id;  // the new session's id
    std::string cwd;         // the conversation's folder, or home when it named none
    // To Codex: rollout lines written (the meta line and one per block);
    // to Claude Code: records written (one per turn with content).
    std::uint64_t turns = 0;
    // "maybe" for a new Codex session (it may be missing from Codex's picker).
    std::optional<std::string> picker;
};

void to_json(nlohmann::ordered_json& out, const ImportResult& result);

// `home`/.claude: where Claude Code sessions are looked up and written.
paths::Path default_claude_home();

// `CODEX_HOME` when set, valid UTF-8 and not empty, else `home`/.codex.
paths::Path default_codex_home();

// The command: converts one Claude Code session of the default folder into a
// Codex rollout. `source` is a project's working folder, a session id, a part
// of a session file's path, or empty for the last session in path order.
Result<ImportResult> import_claude_session_to_codex(std::string source);

// Converts one Claude Code session file into a rollout in the default Codex
// home and adds it to the session index.
Result<ImportResult> emit_codex_from_claude_file(const paths::Path& file);

// The newest session file (by modification time) of the project whose
// working folder is `cwd`, in the default Claude Code folder.
std::optional<paths::Path> latest_claude_transcript_for_cwd(std::string_view cwd);

// Converts the Codex session that `query` finds in `codex_home` into a
// session of the default Claude Code folder.
Result<ImportResult> import_codex_session_to_claude_in(std::string_view query,
                                                       const paths::Path& codex_home);

}  // namespace tandrel::convert
