/*
 * Decodes UTF-8 one character at a time and builds White_Space trimming, white-space search and
 * full upper-casing on that decoder. Every scan advances by the byte count first_char reports, so
 * an invalid byte moves the scan one byte and counts as U+FFFD, which is not white space.
 */
#include "profiles/unicode_text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tandrel::unicode {

namespace {

struct UpperMapping {
    std::uint32_t code;
    const char* upper;
};

// The lower_bound in to_upper needs these entries sorted by ascending code.
constexpr UpperMapping kUpper[] = {
#include "profiles/unicode_upper_table.inc"
};

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

Char first_char(std::string_view text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) return {text.substr(0, 1), b0};
    std::size_t len = 0;
    char32_t code = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms, so length
    // 2 needs no overlong test.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        code = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        code = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        code = b0 & 0x07;
    } else {
        return {text.substr(0, 1), 0xFFFD};
    }
    // A sequence cut off by the end of the text yields U+FFFD for its lead byte alone.
    if (text.size() < len) return {text.substr(0, 1), 0xFFFD};
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) return {text.substr(0, 1), 0xFFFD};
        // Example: C3 A9 starts with 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (b & 0x3F);
    }
    const bool overlong = (len == 3 && code < 0x800) || (len == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {text.substr(0, 1), 0xFFFD};
    return {text.substr(0, len), code};
}

std::string_view trim_start(std::string_view text) {
    while (!text.empty()) {
        const Char c = first_char(text);
        if (!is_white_space(c.code)) break;
        text.remove_prefix(c.bytes.size());
    }
    return text;
}

// Scanning from the end could not tell where a character starts in invalid text, so the forward
// walk keeps character boundaries the same as in trim_start.
std::string_view trim_end(std::string_view text) {
    // Walk forward, remembering where the last non-space character ended.
    std::size_t keep = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Char c = first_char(text.substr(at));
        at += c.bytes.size();
        if (!is_white_space(c.code)) keep = at;
    }
    return text.substr(0, keep);
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::size_t find_white_space(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Char c = first_char(text.substr(at));
        if (is_white_space(c.code)) return at;
        at += c.bytes.size();
    }
    return std::string_view::npos;
}

std::string to_upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Char c = first_char(text);
        text.remove_prefix(c.bytes.size());
        const auto* it =
            std::lower_bound(std::begin(kUpper), std::end(kUpper), c.code,
                             [](const UpperMapping& m, char32_t code) { return m.code < code; });
        // When no entry matches, the original bytes are copied, so an invalid byte passes through
        // unchanged.
        if (it != std::end(kUpper) && it->code == c.code)
            out += it->upper;
        else
            out += c.bytes;
    }
    return out;
}

}  // namespace tandrel::unicode
