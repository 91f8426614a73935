#pragma once
// The few Unicode rules the profile names and the tool outputs need: the
// White_Space property and full (one-to-many) upper-casing. Texts are UTF-8;
// a byte that is not part of a valid sequence is treated as a character of its
// own that is neither white space nor cased.

#include <string>
#include <string_view>

namespace tandrel::unicode {

bool is_white_space(char32_t c);

// The text without Unicode white space at the start, the end, or both.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

// Byte offset of the first white-space character, or npos.
std::size_t find_white_space(std::string_view text);

// Full upper-casing without locale rules: "ß" gives "SS".
std::string to_upper(std::string_view text);

// Splits off the first character: its bytes, and the code point (U+FFFD for an
// invalid byte). The text must not be empty.
struct Char {
    std::string_view bytes;
    char32_t code;
};
Char first_char(std::string_view text);

}  // namespace tandrel::unicode
