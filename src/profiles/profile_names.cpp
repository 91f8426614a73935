/*
 * Turns typed text into the stored profile name and a name into its display form;
 * sanitize_profile_name works one decoded character at a time, title_case one "-"-separated piece
 * at a time.
 */
#include "profiles/profile_names.hpp"

#include "profiles/unicode_text.hpp"

namespace tandrel::profiles {

std::string sanitize_profile_name(std::string_view typed) {
    std::string out;
    bool after_separator = false;
    const auto keep = [&](char c) {
        out += c;
        after_separator = false;
    };
    // separate adds "-" only after a kept character, so a run like " & " becomes one "-"; the ends
    // are stripped after the loop, so "  My Team! " gives "my-team".
    const auto separate = [&] {
        if (!after_separator) out += '-';
        after_separator = true;
    };
    for (std::string_view rest = unicode::trim(typed); !rest.empty();) {
        const unicode::Char c = unicode::first_char(rest);
        rest.remove_prefix(c.bytes.size());
        if (c.code >= 'A' && c.code <= 'Z') {
            keep(static_cast<char>(c.code - 'A' + 'a'));
        } else if ((c.code >= 'a' && c.code <= 'z') || (c.code >= '0' && c.code <= '9')) {
            keep(static_cast<char>(c.code));
        } else if (c.code == 0x212A) {
            // The Kelvin sign lower-cases to the ASCII letter.
            keep('k');
        } else if (c.code == 0x0130) {
            // Capital I with dot above lower-cases to "i" and a combining dot.
            keep('i');
            // The separator stands for the combining dot, so "İstanbul" gives "i-stanbul".
            separate();
        } else {
            // Every other character lower-cases to characters outside ASCII.
            separate();
        }
    }
    const auto first = out.find_first_not_of('-');
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of('-');
    return out.substr(first, last - first + 1);
}

std::string title_case(std::string_view name) {
    // The length is counted in bytes, so "café" (5 bytes) takes the piece path and gives "Café";
    // only the first character of each piece is upper-cased.
    if (name.size() < 5) return unicode::to_upper(name);
    std::string out;
    std::size_t start = 0;
    // Using <= lets the last piece be read; empty pieces from "--" or an end "-" add nothing.
    while (start <= name.size()) {
        std::size_t end = name.find('-', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view piece = name.substr(start, end - start);
        if (!piece.empty()) {
            if (!out.empty()) out += ' ';
            const unicode::Char first = unicode::first_char(piece);
            out += unicode::to_upper(first.bytes);
            out += piece.substr(first.bytes.size());
        }
        start = end + 1;
    }
    return out;
}

}  // namespace tandrel::profiles
