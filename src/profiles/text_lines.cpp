/*
 * Cuts text into lines by moving a view forward from one line feed to the next and copying out
 * each line.
 */
#include "profiles/text_lines.hpp"

namespace tandrel {

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A '\r' at the very end of the text, with no line feed after it, stays in the last line.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace tandrel
