#include "profiles/json_positions.hpp"

#include <set>
#include <vector>

namespace tandrel {

namespace {

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // The root gets the empty pointer. Leading whitespace is skipped first, so the root starts at
    // its first real character.
    JsonPositions run() {
        skip_space();
        value("");
        return std::move(out_);
    }

  private:
    bool done() const { return at_ >= text_.size(); }
    char peek() const { return done() ? '\0' : text_[at_]; }

    // Keeps pos_ in step with at_. A newline moves to column 1 of the next line, and every other
    // byte adds one column, so a two-byte UTF-8 character spans two columns.
    void advance() {
        if (text_[at_] == '\n') {
            ++pos_.line;
            pos_.column = 1;
        } else {
            ++pos_.column;
        }
        ++at_;
    }

    void skip_space() {
        while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            advance();
    }

    static void append_utf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // Reads up to four hex digits, most significant first: "00e9" gives 0xE9.
    char32_t hex4() {
        char32_t v = 0;
        for (int i = 0; i < 4 && !done(); ++i) {
            const char h = peek();
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= static_cast<char32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= static_cast<char32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= static_cast<char32_t>(h - 'A' + 10);
            advance();
        }
        return v;
    }

    // At the opening quote; leaves the scanner after the closing one.
    std::string string() {
        std::string out;
        advance();
        while (!done() && peek() != '"') {
            if (peek() != '\\') {
                out += peek();
                advance();
                continue;
            }
            advance();
            const char e = peek();
            advance();
            switch (e) {
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    char32_t c = hex4();
                    if (c >= 0xD800 && c < 0xDC00 && peek() == '\\') {
                        advance();
                        advance();  // the "u" of the low half
                        const char32_t low = hex4();
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, c);
                    break;
                }
                default:
                    out += e;
                    break;  // '"', '\\', '/'
            }
        }
        if (!done()) advance();
        return out;
    }

    // The start is recorded before descending. A container's start is therefore its opening
    // bracket, and each child's pointer extends the parent's.
    void value(const std::string& pointer) {
        out_.starts.emplace(pointer, pos_);
        const char c = peek();
        if (c == '{') {
            object(pointer);
        } else if (c == '[') {
            list(pointer);
        } else if (c == '"') {
            string();
        } else {
            // A number or a literal: everything up to the next delimiter.
            while (!done() && peek() != ',' && peek() != '}' && peek() != ']' && peek() != ' ' &&
                   peek() != '\t' && peek() != '\n' && peek() != '\r')
                advance();
        }
    }

    void object(const std::string& pointer) {
        advance();
        // The set is local to this object, so one key appearing in two sibling objects is no
        // duplicate.
        std::set<std::string> seen;
        skip_space();
        while (!done() && peek() != '}') {
            const TextPosition key_at = pos_;
            std::string key = string();
            // Only the first duplicate in the whole document is kept, positioned at the opening
            // quote of the repeated key.
            if (!seen.insert(key).second && !out_.duplicate)
                out_.duplicate = DuplicateKey{key, key_at};
            skip_space();
            if (peek() == ':') advance();
            skip_space();
            value(pointer_child(pointer, key));
            skip_space();
            if (peek() == ',') advance();
            skip_space();
        }
        // The end is recorded at the closing brace itself, before the brace is consumed.
        out_.ends.emplace(pointer, pos_);
        if (!done()) advance();
    }

    void list(const std::string& pointer) {
        advance();
        skip_space();
        for (std::size_t i = 0; !done() && peek() != ']'; ++i) {
            // Elements are keyed by index: the third element of "/profiles" is "/profiles/2".
            value(pointer + "/" + std::to_string(i));
            skip_space();
            if (peek() == ',') advance();
            skip_space();
        }
        out_.ends.emplace(pointer, pos_);
        if (!done()) advance();
    }

    std::string_view text_;
    std::size_t at_ = 0;
    TextPosition pos_;
    JsonPositions out_;
};

}  // namespace

// Each tilde and slash is escaped per character. For example, key "a/b~c" under "/x" gives
// "/x/a~1b~0c".
std::string pointer_child(const std::string& pointer, std::string_view key) {
    std::string out = pointer + "/";
    for (const char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

TextPosition JsonPositions::start_of(const std::string& pointer) const {
    const auto it = starts.find(pointer);
    return it == starts.end() ? TextPosition{} : it->second;
}

// Numbers, strings and literals have no end entry, so their end is where they start.
TextPosition JsonPositions::end_of(const std::string& pointer) const {
    const auto it = ends.find(pointer);
    return it == ends.end() ? start_of(pointer) : it->second;
}

JsonPositions scan_json_positions(std::string_view text) {
    return Scanner(text).run();
}

}  // namespace tandrel
