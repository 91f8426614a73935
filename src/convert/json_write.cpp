#include "convert/json_write.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include <simdjson.h>

#include "profiles/utf8.hpp"

namespace tandrel::convert {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// One flag bit per byte that needs escaping (below 0x20, '"' or '\\').
// Borrows only travel upwards from a flagged byte, so the lowest flag is
// exact: it marks the first such byte of the word.
std::uint64_t escape_flags(std::uint64_t w) {
    const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
    const std::uint64_t q = w ^ (kOnes * '"');
    const std::uint64_t quote = (q - kOnes) & ~q & kHighs;
    const std::uint64_t b = w ^ (kOnes * '\\');
    const std::uint64_t backslash = (b - kOnes) & ~b & kHighs;
    return below_space | quote | backslash;
}

// The escapes of the 34 bytes that need one, padded to a word so that one
// store writes any of them.
struct Escape {
    char text[8];
    std::uint8_t size;
};

constexpr std::array<Escape, 256> make_escapes() {
    std::array<Escape, 256> table{};
    constexpr char hex[] = "0123456789abcdef";
    for (int c = 0; c < 0x20; ++c)
        table[c] = {{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF], 0, 0}, 6};
    table['"'] = {{'\\', '"'}, 2};
    table['\\'] = {{'\\', '\\'}, 2};
    table['\b'] = {{'\\', 'b'}, 2};
    table['\f'] = {{'\\', 'f'}, 2};
    table['\n'] = {{'\\', 'n'}, 2};
    table['\r'] = {{'\\', 'r'}, 2};
    table['\t'] = {{'\\', 't'}, 2};
    return table;
}

constexpr std::array<Escape, 256> kEscapes = make_escapes();

// Writes the escape of one special byte at `o` (which has a word of room)
// and returns its end.
inline char* write_escape(char* o, unsigned char c) {
    std::memcpy(o, kEscapes[c].text, 8);
    return o + kEscapes[c].size;
}

bool special(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// `text` is valid UTF-8 here, so only the ASCII specials need attention.
// Eight bytes at a time are stored before they are checked: the output has
// room for the worst case (every byte six long, plus a word), and a special
// byte is simply overwritten by its escape.
void append_escaped(std::string& out, std::string_view text) {
    static_assert(std::endian::native == std::endian::little);
    const std::size_t old = out.size();
    out.resize_and_overwrite(old + text.size() * 6 + 16, [&](char* buf, std::size_t) {
        char* o = buf + old;
        const char* p = text.data();
        const char* const end = p + text.size();
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            std::memcpy(o, &w, 8);
            const std::uint64_t flags = escape_flags(w);
            if (!flags) {
                p += 8;
                o += 8;
                continue;
            }
            const int k = std::countr_zero(flags) >> 3;
            p += k;
            o = write_escape(o + k, static_cast<unsigned char>(*p++));
        }
        for (; p < end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (special(c))
                o = write_escape(o, c);
            else
                *o++ = static_cast<char>(c);
        }
        return static_cast<std::size_t>(o - buf);
    });
}

void append_number(std::string& out, const nlohmann::json& value) {
    out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    if (simdjson::validate_utf8(text.data(), text.size())) {
        append_escaped(out, text);
    } else {
        append_escaped(out, utf8::lossy(text));
    }
    out += '"';
}

void append_json(std::string& out, const nlohmann::json& value) {
    using T = nlohmann::json::value_t;
    switch (value.type()) {
        case T::null:
        case T::discarded:
            out += "null";
            return;
        case T::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case T::string:
            append_json_string(out, value.get_ref<const std::string&>());
            return;
        case T::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                append_json_string(out, key);
                out += ':';
                append_json(out, member);
            }
            out += '}';
            return;
        }
        case T::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                append_json(out, element);
            }
            out += ']';
            return;
        }
        default:
            append_number(out, value);
            return;
    }
}

std::string compact_json(const nlohmann::json& value) {
    std::string out;
    append_json(out, value);
    return out;
}

}  // namespace tandrel::convert
