#pragma once
// Codex rollout files, `<codex home>/sessions/YYYY/MM/DD/rollout-<stamp>-<id>.jsonl`,
// and the session index `<codex home>/session_index.jsonl`. Reading never
// fails; writing makes a brand-new rollout and appends it to the index.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/claude_session.hpp"
#include "convert/file_out.hpp"
#include "convert/ir.hpp"
#include "convert/json_lines.hpp"
#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::convert {

// What the lines of a rollout contribute, in file order. Views stay valid
// until the call returns.
struct CodexVisitor {
    // A "session_meta" line, with its payload's "cwd" and "model" strings.
    std::function<void(std::optional<std::string_view> cwd, std::optional<std::string_view> model)>
        meta;
    // One block of a "response_item" line under its role; false stops reading.
    std::function<bool(std::string_view role, Block block)> block;
};

void read_codex_items(const paths::Path& rollout, const CodexVisitor& visitor,
                      const LineFilter& wants = {});

// The whole conversation; an unreadable file gives an empty one.
Ir parse_codex_rollout(const paths::Path& rollout);

// Writes one rollout block by block and, once the file is complete, adds it
// to the session index.
class RolloutWriter {
  public:
    // Draws the session id, takes the start time, creates the day folder and
    // the file and writes the "session_meta" line: "Create {}: {}", "Write {}: {}".
    static Result<RolloutWriter> create(const paths::Path& codex_home, std::string_view cwd);

    // One line per block.
    Status add(const Turn& turn);

    // Completes the file, then appends the index line (best effort).
    Result<WrittenSession> finish();

  private:
    RolloutWriter(FileOut out, paths::Path codex_home, std::string path, std::string id,
                  std::string updated_at);
    std::string line_stamp();

    FileOut out_;
    paths::Path codex_home_;
    std::string path_;
    std::string session_id_;
    std::string updated_at_;
    std::optional<std::string> thread_name_;
    std::uint64_t lines_ = 0;
    std::int64_t stamp_second_ = std::numeric_limits<std::int64_t>::min();
    std::string stamp_prefix_;
};

Result<WrittenSession> emit_codex_rollout(const Ir& ir, const paths::Path& codex_home);

// The index's name for a session whose first user text is `text`.
std::string thread_name_from(std::string_view text);

// Appends one line to the session index without touching a byte already in
// it (a "\n" goes first when the file does not end with one). Failures are
// not reported: the index is best effort.
void append_session_index(const paths::Path& codex_home, std::string_view line);

// Appends every rollout found under `folder`, in listing order. Folder links
// are followed, each folder at most once, so a link cycle cannot run forever.
void walk_rollouts(const paths::Path& folder, std::vector<paths::Path>& out);

// The identity of a rollout, from its first line.
struct RolloutMeta {
    std::string id;
    std::string cwd;  // empty when none
    std::optional<std::string> model;
};
std::optional<RolloutMeta> read_rollout_meta(const paths::Path& rollout);

}  // namespace tandrel::convert
