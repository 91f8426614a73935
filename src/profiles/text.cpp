#include "profiles/text.hpp"

#include <cstddef>

namespace tandrel::text {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the (valid) sequence of `len` bytes at `p`; 0 when it is not one of
// the lengths that can hold white space.
char32_t decode(const unsigned char* p, std::size_t len) {
    switch (len) {
        case 1:
            return p[0];
        case 2:
            return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
        case 3:
            return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        default:
            return 0;
    }
}

std::size_t lead_length(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
}

bool continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Length of the white-space character that starts at `i`, or 0.
std::size_t white_at(std::string_view s, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t len = lead_length(p[0]);
    if (len == 0 || len > 3 || i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k)
        if (!continuation(p[k])) return 0;
    return is_white_space(decode(p, len)) ? len : 0;
}

// Length of the white-space character that ends just before `end`, or 0.
std::size_t white_before(std::string_view s, std::size_t end) {
    std::size_t start = end;
    while (start > 0 && end - start < 3) {
        --start;
        if (!continuation(static_cast<unsigned char>(s[start]))) break;
    }
    if (start == end) return 0;
    const std::size_t len = white_at(s, start);
    return start + len == end ? len : 0;
}

}  // namespace

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto n = white_at(s, begin);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        const auto n = white_before(s, end);
        if (n == 0) break;
        end -= n;
    }
    return s.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace tandrel::text
