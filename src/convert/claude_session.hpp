#pragma once
// Claude Code session files: `<claude home>/projects/<project folder>/<id>.jsonl`,
// one JSON record per line. Reading never fails (what cannot be read adds
// nothing); writing makes a brand-new session that Claude Code can resume.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "convert/file_out.hpp"
#include "convert/ir.hpp"
#include "convert/json_lines.hpp"
#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::convert {

// What one record of a session contributes, in file order. The views stay
// valid until the visitor returns.
struct ClaudeRecord {
    std::string_view cwd;                   // the record's "cwd", empty when none
    std::optional<std::string_view> model;  // "message"."model" of a user or assistant record
    std::optional<Turn> turn;               // the turn it makes, when it makes one
};

// Visits the records of a session file; the visitor returns false to stop.
void read_claude_records(const paths::Path& file, const std::function<bool(ClaudeRecord&)>& visit,
                         const LineFilter& wants = {});

// The whole conversation; an unreadable file gives an empty one.
Ir parse_claude_session(const paths::Path& file);

// A written session: its path as text (invalid UTF-8 replaced), its id and
// the number of records written (or, for a rollout, lines).
struct WrittenSession {
    std::string path;
    std::string session_id;
    std::uint64_t count = 0;
};

// Writes one session turn by turn, so a long one is never held whole.
class ClaudeSessionWriter {
  public:
    // Creates the project folder of `cwd` (home when empty) under
    // `claude_home` and the session file: "Create {}: {}", "Write {}: {}".
    static Result<ClaudeSessionWriter> create(const paths::Path& claude_home, std::string_view cwd,
                                              std::optional<std::string> model);

    // One record, unless the turn has no content.
    Status add(const Turn& turn);

    Result<WrittenSession> finish();

    // Gives the session up: its file is removed, and so is its project
    // folder when this writer made it and it is still empty.
    void abandon();

  private:
    ClaudeSessionWriter(FileOut out, std::string path, std::string cwd, std::string model);

    FileOut out_;
    std::optional<paths::Path> made_folder_;
    std::string path_;
    std::string cwd_;
    std::string model_;
    std::string session_id_;
    std::int64_t start_ms_ = 0;
    std::optional<std::string> parent_;
    std::uint64_t written_ = 0;
    std::unordered_map<std::string, std::string> tool_ids_;
};

Result<WrittenSession> emit_claude_session(const Ir& ir, const paths::Path& claude_home);

// The project folder name of a working folder: "/" and "." become "-"; so
// does NUL, which would otherwise end the path early and name another one.
std::string project_dir_name(std::string_view cwd);

// "toolu_" and the first 24 hexadecimal digits of a version-4 UUID.
std::string new_toolu_id();

}  // namespace tandrel::convert
