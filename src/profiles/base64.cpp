/*
 * Decodes standard base64 (the + and / alphabet) strictly: the input must be whole four-character
 * groups, '=' may appear only at the end of the last group, and any other character, whitespace
 * included, gives none. Empty input gives an empty string.
 */
#include "profiles/base64.hpp"

#include <cstdint>

namespace tandrel::base64 {
namespace {

// Gives 0 to 63 for an alphabet character and -1 for anything else, '=' included.
int value_of(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::size_t pad = 0;
        // Only the last group may be padded, and a second '=' counts only before a first: "QQ=="
        // has pad 2 and "QUI=" has pad 1.
        if (last) {
            if (text[i + 3] == '=') ++pad;
            if (pad == 1 && text[i + 2] == '=') ++pad;
        }
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Padded places add six zero bits so the 24-bit group stays aligned.
            if (k >= 4 - pad) {
                group <<= 6;
                continue;
            }
            const int v = value_of(text[i + k]);
            if (v < 0) return std::nullopt;
            group = (group << 6) | static_cast<std::uint32_t>(v);
        }
        // The bits a padded group leaves unused must be zero.
        if (pad == 1 && (group & 0xFF) != 0) return std::nullopt;
        if (pad == 2 && (group & 0xFFFF) != 0) return std::nullopt;
        // For "QQ==" the group is 0x410000, which yields the single byte 0x41.
        out.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (pad < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(group & 0xFF));
    }
    return out;
}

}  // namespace tandrel::base64
