#pragma once
// The neutral record of one conversation that every reader produces and every
// writer consumes. It lives only inside one conversion or one rendering.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "profiles/path.hpp"

namespace tandrel::convert {

struct Text {
    std::string text;
};

// The model's reasoning, or a summary of it.
struct Thinking {
    std::string text;
};

// A tool call of the assistant. Without an id a writer makes a fresh one.
struct ToolUse {
    std::string name;
    std::optional<std::string> id;
    nlohmann::json input;
};

// A tool's output, given back on the user side; always flattened to text.
struct ToolResult {
    std::string content;
    std::optional<std::string> tool_use_id;
    bool is_error = false;
};

using Block = std::variant<Text, Thinking, ToolUse, ToolResult>;

struct Turn {
    std::string role;  // "user" or "assistant"
    std::vector<Block> blocks;
};

struct Ir {
    std::string cwd;  // empty when the source names none
    std::vector<Turn> turns;
    std::optional<std::string> model;
};

// Groups blocks into turns while a Codex rollout is read: consecutive blocks
// of one role (compared byte for byte) form one turn.
class TurnAccumulator {
  public:
    void push(std::string_view role, Block block);

    // The turns closed so far, handed over; lets a streaming reader pass each
    // turn on as soon as the next role starts.
    std::vector<Turn> take_closed();

    // Closes the open turn and hands over every turn not taken yet.
    std::vector<Turn> finish();

  private:
    void close_open();

    std::vector<Turn> turns_;
    std::optional<Turn> open_;
};

// A message or result "content" flattened to text: a string as it is, an
// array as its strings and its objects' "text" strings joined with nothing
// between them; anything else is the empty text.
std::string as_text(const nlohmann::json& value);

// Tool arguments that arrive as text: the parsed document, or {"raw": text}
// when the text is no JSON (the empty text included).
nlohmann::json try_parse_json(std::string_view text);

// `HOME` when it is set and valid UTF-8, else "/". Never fails.
paths::Path home();

// True when writing the block into a Claude Code record produces content
// (empty texts and reasoning produce none).
bool has_claude_content(const Block& block);

}  // namespace tandrel::convert
