/*
 * Collects Codex blocks into turns and provides small helpers shared by readers and writers:
 * flattening message content to text, parsing tool arguments, finding the home folder and telling
 * whether a block yields Claude Code content.
 */
#include "convert/ir.hpp"

#include <cstdlib>

#include "convert/json_lines.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::convert {

void TurnAccumulator::push(std::string_view role, Block block) {
    // A block of the open turn's role extends it; any other role closes it and starts a new turn.
    if (open_ && open_->role == role) {
        open_->blocks.push_back(std::move(block));
        return;
    }
    close_open();
    open_ = Turn{std::string(role), {}};
    open_->blocks.push_back(std::move(block));
}

void TurnAccumulator::close_open() {
    // A turn left without blocks is dropped rather than handed over.
    if (open_ && !open_->blocks.empty()) turns_.push_back(std::move(*open_));
    open_.reset();
}

std::vector<Turn> TurnAccumulator::take_closed() {
    // Leaves the list empty, so each closed turn is handed over once.
    return std::exchange(turns_, {});
}

std::vector<Turn> TurnAccumulator::finish() {
    close_open();
    return take_closed();
}

std::string as_text(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_array()) return {};
    std::string out;
    for (const auto& part : value) {
        if (part.is_string()) {
            out += part.get_ref<const std::string&>();
        } else if (part.is_object()) {
            const auto text = part.find("text");
            if (text != part.end() && text->is_string()) out += text->get_ref<const std::string&>();
        }
    }
    return out;
}

nlohmann::json try_parse_json(std::string_view text) {
    LineParser parser;
    return parse_or_raw(parser, text);
}

paths::Path home() {
    const char* value = std::getenv("HOME");
    if (value && utf8::is_valid(value)) return paths::Path(value);
    return paths::Path("/");
}

bool has_claude_content(const Block& block) {
    if (const auto* text = std::get_if<Text>(&block)) return !text->text.empty();
    if (const auto* thinking = std::get_if<Thinking>(&block)) return !thinking->text.empty();
    // Tool calls and tool results always count, even with empty content.
    return true;
}

}  // namespace tandrel::convert
