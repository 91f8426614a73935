#include "convert/json_write.hpp"

#include <cstdint>
#include <cstring>

#include <simdjson.h>

#include "profiles/utf8.hpp"

namespace tandrel::convert {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Whether any of the eight bytes needs escaping: below 0x20, '"' or '\'.
bool needs_escape(std::uint64_t w) {
    const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
    const std::uint64_t q = w ^ (kOnes * '"');
    const std::uint64_t quote = (q - kOnes) & ~q & kHighs;
    const std::uint64_t b = w ^ (kOnes * '\\');
    const std::uint64_t backslash = (b - kOnes) & ~b & kHighs;
    return (below_space | quote | backslash) != 0;
}

void escape_byte(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    if (c < 0x20) {
        static constexpr char hex[] = "0123456789abcdef";
        const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(esc, 6);
        return;
    }
    out += static_cast<char>(c);
}

bool special(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// `text` is valid UTF-8 here, so only the ASCII specials need attention.
void append_escaped(std::string& out, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* run = p;
        for (;;) {
            while (end - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                if (needs_escape(w)) break;
                p += 8;
            }
            if (p == end || special(static_cast<unsigned char>(*p))) break;
            ++p;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        if (p < end) escape_byte(out, static_cast<unsigned char>(*p++));
    }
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
        case T::discarded: out += "null"; return;
        case T::boolean: out += value.get<bool>() ? "true" : "false"; return;
        case T::string: append_json_string(out, value.get_ref<const std::string&>()); return;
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
        default: append_number(out, value); return;
    }
}

std::string compact_json(const nlohmann::json& value) {
    std::string out;
    append_json(out, value);
    return out;
}

}  // namespace tandrel::convert
