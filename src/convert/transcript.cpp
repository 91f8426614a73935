/*
 * Renders one session as Markdown, appending each turn to a body string as soon as it is complete.
 * The file is found through the resolve functions. Codex items go through a TurnAccumulator, which
 * groups blocks into turns: closed turns are rendered after each push, and the open one is
 * rendered when reading ends. Claude records arrive with their turns already built. The header
 * with cwd and model is built last and put in front, because Codex metadata seen later replaces
 * earlier values.
 */
#include "convert/transcript.hpp"

#include <fmt/format.h>

#include "convert/claude_session.hpp"
#include "convert/codex_rollout.hpp"
#include "convert/json_write.hpp"
#include "convert/resolve.hpp"
#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::convert {
namespace {

// Lengths in code points of a tool input's compact JSON and of a tool result's content.
constexpr std::size_t kInputShown = 200;
constexpr std::size_t kResultShown = 400;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Text with at most `code_points` code points comes back unchanged. Longer text keeps that many
// code points and gets kEllipsis appended. For example, a 250-code-point input cut at 200 keeps
// 200 code points plus kEllipsis.
std::string cut(std::string_view text, std::size_t code_points) {
    const auto prefix = utf8::prefix_code_points(text, code_points);
    if (prefix.size() == text.size()) return std::string(text);
    return std::string(prefix) + std::string(kEllipsis);
}

// Each block kind has its own form. A block of any other kind writes nothing, though the role
// heading is always written.
void render_turn(std::string& md, const Turn& turn) {
    md += turn.role == "user" ? "### \xF0\x9F\xA7\x91 User\n\n"
                              : "### \xF0\x9F\xA4\x96 Assistant\n\n";
    for (const auto& block : turn.blocks) {
        if (const auto* text = std::get_if<Text>(&block)) {
            md += unicode::trim(text->text);
            md += "\n\n";
        } else if (const auto* thinking = std::get_if<Thinking>(&block)) {
            md += "> \xF0\x9F\xA7\xA0 ";
            // Every newline in the trimmed thinking text reopens the quote prefix, so several
            // lines stay in one blockquote.
            for (const char c : unicode::trim(thinking->text)) {
                if (c == '\n')
                    md += "\n> ";
                else
                    md += c;
            }
            md += "\n\n";
        } else if (const auto* use = std::get_if<ToolUse>(&block)) {
            // The input is compacted first and then cut, so a long input can end partway through a
            // key or value.
            md += fmt::format("\xE2\x86\x92 **{}**(`{}`)\n\n", use->name,
                              cut(compact_json(use->input), kInputShown));
        } else if (const auto* result = std::get_if<ToolResult>(&block)) {
            md += result->is_error ? "\xE2\x86\x90 error\n```\n" : "\xE2\x86\x90 result\n```\n";
            // The result is cut first and trimmed after. The fence always closes, even for empty
            // content.
            md += unicode::trim(cut(result->content, kResultShown));
            md += "\n```\n\n";
        }
    }
}

// The cwd part is left out when empty and the model part when absent. The rule line is always
// written, so with neither the header is just the rule.
std::string header(std::string_view cwd, const std::optional<std::string>& model) {
    std::string out;
    if (!cwd.empty()) out += fmt::format("**cwd** `{}`", cwd);
    if (model) out += fmt::format("  \xC2\xB7  **model** `{}`", *model);
    out += "\n\n---\n\n";
    return out;
}

}  // namespace

Result<std::string> session_transcript(std::string_view query, const paths::Path& home,
                                       std::string_view world) {
    const bool codex = world == "codex";
    const auto file =
        codex ? resolve_codex_session(query, home) : resolve_claude_session(query, home);
    // The not-found message carries the query exactly as given, empty included.
    if (!file) return fail(fmt::format("Session not found: {}", query));

    // Turns are rendered as they are read; the header, which can depend on
    // the last line, goes in front at the end.
    std::string body;
    std::string cwd;
    std::optional<std::string> model;
    if (codex) {
        TurnAccumulator turns;
        read_codex_items(
            *file, {.meta =
                        [&](std::optional<std::string_view> c, std::optional<std::string_view> m) {
                            // Each meta report replaces earlier values, so the last cwd and model
                            // reported win.
                            if (c) cwd = std::string(*c);
                            if (m) model = std::string(*m);
                        },
                    .block =
                        [&](std::string_view role, Block block) {
                            turns.push(role, std::move(block));
                            // Turns closed by this push are rendered right away, so the body grows
                            // in reading order.
                            for (const auto& turn : turns.take_closed()) render_turn(body, turn);
                            return true;
                        }});
        // Flushes the turn still open when the file ends.
        for (const auto& turn : turns.finish()) render_turn(body, turn);
    } else {
        read_claude_records(*file, [&](ClaudeRecord& record) {
            // Keeps reassigning until a non-empty cwd arrives. After that, the first non-empty cwd
            // and the first model seen are kept.
            if (cwd.empty()) cwd = std::string(record.cwd);
            if (!model && record.model) model = std::string(*record.model);
            // Records without a turn contribute only metadata.
            if (record.turn) render_turn(body, *record.turn);
            return true;
        });
    }
    return header(cwd, model) + body;
}

}  // namespace tandrel::convert
