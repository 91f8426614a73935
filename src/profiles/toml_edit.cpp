/*
 * Edits config.toml text in place while keeping its comments and layout. toml++ parses the whole
 * text into a tree, and a Scanner maps the same text into statements with byte spans. Each edit
 * removes the lines of an item's pieces, then splices or inserts newly rendered lines using the
 * file's own line break. Every result is parsed again and compared node by node with the original
 * tree plus the intended change, so an edit that would alter anything else fails and returns no
 * text. JSON values are converted both ways for callers.
 */
#include "profiles/toml_edit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "profiles/utf8.hpp"

namespace tandrel::toml_edit {
namespace {

using KeyPath = std::vector<std::string>;

// body_of keeps a leading UTF-8 byte order mark apart, and every result puts it back in front.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string::npos;

// Every failed check uses this wording, telling the user the file was left as it was.
std::string check_failure(std::string_view detail) {
    return fmt::format("Could not edit config.toml safely ({}); nothing was changed.", detail);
}

// Prefix test on key paths: {"mcp_servers","a","env"} starts with {"mcp_servers","a"}, and equal
// paths count as well.
bool starts_with(const KeyPath& path, const KeyPath& prefix) {
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// An inline table sits on a key line as a value, so here it counts as a value rather than as a
// table.
bool is_standard_table(const toml::node& node) {
    return node.is_table() && !node.as_table()->is_inline();
}

// An empty array counts as a plain value. Only a non-empty array whose every element is a
// non-inline table counts as tables.
bool is_array_of_tables(const toml::node& node) {
    const toml::array* array = node.as_array();
    if (array == nullptr || array->empty()) return false;
    for (const toml::node& element : *array)
        if (!is_standard_table(element)) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Layout: the statements of a text that toml++ has already accepted, with the
// byte spans the edits splice. Only what an edit needs is recognised: headers,
// key/value lines (values may run over several lines), comments, blank lines.

enum class Kind { table_header, array_header, key_value };

// One header line, or one key/value statement whose value may span lines. All offsets are bytes
// into the scanned text. value_begin and value_end are set only for key/value statements.
struct Statement {
    Kind kind;
    KeyPath path;         // a header's path, or a key's full path (its table's path + the key)
    std::size_t section;  // 0 for the root table, n for the table of the n-th header
    std::size_t begin;    // start of its first line
    std::size_t end;      // past the line break of its last line, or the end of the text
    // Comment lines directly above a header, with no blank line between, move and vanish with it.
    // For every other statement lead equals begin.
    std::size_t lead;     // headers: start of the comment lines right above it
    std::size_t value_begin = 0;
    std::size_t value_end = 0;
};

struct Layout {
    std::vector<Statement> statements;
    // headers[0] is the statement index of the first header, so section n maps to
    // statements[headers[n - 1]].
    std::vector<std::size_t> headers;  // statement index of the n-th header at [n - 1]
};

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Recognises statements in text that toml++ has already accepted, checking only what the edits
// rely on. A scan result of none means a shape it does not know, which layout_of turns into a
// failure.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : t_(text) {}

    std::optional<Layout> scan() {
        Layout layout;
        KeyPath table;
        std::size_t section = 0;
        std::size_t comment_run = npos;  // start of the comment lines just above
        while (!at_end()) {
            const std::size_t line = p_;
            skip_blanks();
            if (at_end()) break;
            // A blank line ends the run of comments, so a comment set off by a blank line does not
            // belong to the next header.
            if (line_break()) {
                comment_run = npos;
                continue;
            }
            if (peek() == '#') {
                if (comment_run == npos) comment_run = line;
                skip_comment();
                if (!at_end() && !line_break()) return std::nullopt;
                continue;
            }
            Statement s{};
            s.begin = line;
            s.lead = line;
            if (peek() == '[') {
                // A second '[' right after the first marks an array-of-tables header.
                const bool array = peek(1) == '[';
                p_ += array ? 2 : 1;
                if (!key_path(s.path) || !expect(']') || (array && !expect(']')))
                    return std::nullopt;
                if (!rest_of_line()) return std::nullopt;
                s.kind = array ? Kind::array_header : Kind::table_header;
                // The header's span is widened upward to the first of the comment lines just above
                // it.
                if (comment_run != npos) s.lead = comment_run;
                // Keys after this header are read relative to its path until the next header.
                table = s.path;
                // Headers are numbered from 1; the root table, before any header, is section 0.
                section = layout.headers.size() + 1;
                layout.headers.push_back(layout.statements.size());
            } else {
                KeyPath key;
                if (!key_path(key) || !expect('=')) return std::nullopt;
                skip_blanks();
                s.value_begin = p_;
                if (!skip_value(s.value_end) || !rest_of_line()) return std::nullopt;
                s.kind = Kind::key_value;
                s.path = table;
                // Example: key a.b under header [x] gives the path {"x","a","b"}.
                s.path.insert(s.path.end(), key.begin(), key.end());
            }
            s.section = section;
            s.end = p_;
            comment_run = npos;
            layout.statements.push_back(std::move(s));
        }
        return layout;
    }

  private:
    bool at_end() const { return p_ >= t_.size(); }
    // Returns '\0' past the end, so lookahead never reads outside the text.
    char peek(std::size_t ahead = 0) const {
        return p_ + ahead < t_.size() ? t_[p_ + ahead] : '\0';
    }
    bool looking_at(std::string_view s) const { return t_.substr(p_).starts_with(s); }
    bool expect(char c) {
        // The at_end test keeps the '\0' that peek returns past the end from matching.
        if (peek() != c || at_end()) return false;
        ++p_;
        return true;
    }
    void skip_blanks() {
        while (!at_end() && (peek() == ' ' || peek() == '\t')) ++p_;
    }
    void skip_comment() {
        while (!at_end() && peek() != '\n') ++p_;
    }
    // Accepts "\n" or "\r\n"; a lone '\r' is not a line break.
    bool line_break() {
        if (peek() == '\n') {
            p_ += 1;
            return true;
        }
        if (peek() == '\r' && peek(1) == '\n') {
            p_ += 2;
            return true;
        }
        return false;
    }
    // Blanks, an optional comment and the line break (or the end of the text).
    bool rest_of_line() {
        skip_blanks();
        if (peek() == '#') skip_comment();
        return at_end() || line_break();
    }

    // Reads dotted keys with blanks allowed around the dots. Example: `a . "b.c"` gives {"a",
    // "b.c"}, the quoted part being one key.
    bool key_path(KeyPath& out) {
        for (;;) {
            skip_blanks();
            std::string part;
            if (!simple_key(part)) return false;
            out.push_back(std::move(part));
            skip_blanks();
            if (peek() != '.') return true;
            ++p_;
        }
    }
    // Quoted keys are decoded. A bare key is the longest run of A-Z, a-z, 0-9, '_' and '-', and an
    // empty run fails.
    bool simple_key(std::string& out) {
        if (peek() == '"') return basic_string(&out);
        if (peek() == '\'') return literal_string(&out);
        const std::size_t start = p_;
        while (!at_end()) {
            const char c = peek();
            const bool bare = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '_' || c == '-';
            if (!bare) break;
            ++p_;
        }
        out.assign(t_.substr(start, p_ - start));
        return p_ > start;
    }

    bool hex_escape(int digits, std::string* out) {
        std::uint32_t cp = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = peek();
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            if (v < 0) return false;
            cp = cp * 16 + static_cast<std::uint32_t>(v);
            ++p_;
        }
        if (out != nullptr) append_utf8(*out, cp);
        return true;
    }
    // A one-line basic string; decoded into `out` when given.
    bool basic_string(std::string* out) {
        ++p_;
        while (!at_end()) {
            const char c = peek();
            if (c == '"') {
                ++p_;
                return true;
            }
            // A raw line feed cannot stand inside a one-line string.
            if (c == '\n') return false;
            if (c != '\\') {
                if (out != nullptr) *out += c;
                ++p_;
                continue;
            }
            // The backslash and the character after it are consumed together. When only skipping,
            // escapes are passed over without decoding.
            const char e = peek(1);
            p_ += 2;
            if (out == nullptr) continue;
            switch (e) {
                case 'b':
                    *out += '\b';
                    break;
                case 't':
                    *out += '\t';
                    break;
                case 'n':
                    *out += '\n';
                    break;
                case 'f':
                    *out += '\f';
                    break;
                case 'r':
                    *out += '\r';
                    break;
                case 'e':
                    *out += '\x1B';
                    break;
                case '"':
                    *out += '"';
                    break;
                case '\\':
                    *out += '\\';
                    break;
                case 'x':
                    if (!hex_escape(2, out)) return false;
                    break;
                case 'u':
                    if (!hex_escape(4, out)) return false;
                    break;
                case 'U':
                    if (!hex_escape(8, out)) return false;
                    break;
                default:
                    return false;
            }
        }
        // The text ended before a closing quote.
        return false;
    }
    bool literal_string(std::string* out) {
        // A literal string has no escapes and ends at the next quote. A line feed coming first
        // means it is not a one-line literal.
        const std::size_t close = t_.find_first_of("'\n", p_ + 1);
        if (close == npos || t_[close] != '\'') return false;
        if (out != nullptr) out->assign(t_.substr(p_ + 1, close - p_ - 1));
        p_ = close + 1;
        return true;
    }
    // After the closing three quotes, up to two more belong to the content.
    void closing_quotes(char quote) {
        while (peek() == quote) ++p_;
    }
    bool multiline_basic() {
        p_ += 3;
        while (!at_end()) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string.
            if (peek() == '\\') {
                p_ += 2;
            } else if (looking_at("\"\"\"")) {
                closing_quotes('"');
                return true;
            } else {
                ++p_;
            }
        }
        return false;
    }
    bool multiline_literal() {
        // The search starts past the opening quotes. closing_quotes then consumes the closing
        // triple together with any quotes right after it.
        const std::size_t close = t_.find("'''", p_ + 3);
        if (close == npos) return false;
        p_ = close;
        closing_quotes('\'');
        return true;
    }
    bool skip_string() {
        // Triple quotes are tested first, since a single quote test would also match them.
        if (looking_at("\"\"\"")) return multiline_basic();
        if (looking_at("'''")) return multiline_literal();
        if (peek() == '"') return basic_string(nullptr);
        return literal_string(nullptr);
    }
    // An array or inline table: brackets balanced, strings and comments skipped.
    bool skip_nested() {
        // Example: [1, [2, "]"], 3] raises depth to 1, then 2, and returns at the final bracket
        // when depth drops back to 0. The quoted "]" is skipped as a string, and a comment inside
        // a multi-line array cannot close it.
        int depth = 0;
        while (!at_end()) {
            const char c = peek();
            if (c == '"' || c == '\'') {
                if (!skip_string()) return false;
                continue;
            }
            if (c == '#') {
                skip_comment();
                continue;
            }
            ++p_;
            if (c == '[' || c == '{') ++depth;
            if (c == ']' || c == '}') {
                if (--depth == 0) return true;
            }
        }
        return false;
    }
    // value_end marks where the value text stops, before trailing blanks and any comment, so
    // replacing a value leaves the rest of the line untouched.
    bool skip_value(std::size_t& value_end) {
        const char c = peek();
        bool ok = false;
        if (c == '"' || c == '\'') {
            ok = skip_string();
        } else if (c == '[' || c == '{') {
            ok = skip_nested();
        } else {
            // Numbers, booleans, dates and times: up to a comment or the line's end
            // (a date-time may hold a blank, so blanks end nothing).
            const std::size_t start = p_;
            while (!at_end() && peek() != '#' && peek() != '\r' && peek() != '\n') ++p_;
            std::size_t end = p_;
            while (end > start && (t_[end - 1] == ' ' || t_[end - 1] == '\t')) --end;
            value_end = end;
            // An empty span means no value followed the '='.
            return end > start;
        }
        value_end = p_;
        return ok;
    }

    // The scanned text and the current byte offset into it; every helper reads at p_ and moves it
    // forward.
    std::string_view t_;
    std::size_t p_ = 0;
};

// ---------------------------------------------------------------------------
// Text helpers over whole lines.

bool ends_with_break(std::string_view t) {
    return !t.empty() && t.back() == '\n';
}

// The line break comes from the first line: "\r\n" when that line ends so, otherwise "\n", which
// is also used for a text without any line feed.
std::string line_break_of(std::string_view t) {
    const std::size_t nl = t.find('\n');
    return nl != npos && nl > 0 && t[nl - 1] == '\r' ? "\r\n" : "\n";
}

void strip_final_break(std::string& s) {
    if (ends_with_break(s)) s.pop_back();
    if (!s.empty() && s.back() == '\r') s.pop_back();
}

// End (past the break) of the line that starts at `pos`.
std::size_t line_end(std::string_view t, std::size_t pos) {
    const std::size_t nl = t.find('\n', pos);
    return nl == npos ? t.size() : nl + 1;
}

// Start of the line that ends just before the line start `pos` (> 0).
std::size_t previous_line(std::string_view t, std::size_t pos) {
    // Searching from pos - 2 skips the line feed that ends the previous line. Example: in "a\nb\n"
    // with pos 4 it finds the feed at 1 and returns 2.
    const std::size_t nl = pos >= 2 ? t.rfind('\n', pos - 2) : npos;
    return nl == npos ? 0 : nl + 1;
}

// True when the span holds only blanks and line breaks; an empty span counts as blank.
bool blank(std::string_view t, std::size_t begin, std::size_t end) {
    return t.substr(begin, end - begin).find_first_not_of(" \t\r\n") == npos;
}

// Removes whole lines [begin, end) and keeps the blank lines around them tidy:
// no doubled blank line where a block went, none left at the end of the text.
void remove_lines(std::string& t, std::size_t begin, std::size_t end) {
    // Remembered so that a text which ended without a final break still does after the cut.
    const bool had_final_break = ends_with_break(t);
    // When the block starts the text or follows a blank line, the blank lines after it go too, so
    // two blank runs never meet.
    if (begin == 0 || blank(t, previous_line(t, begin), begin)) {
        while (end < t.size() && blank(t, end, line_end(t, end))) end = line_end(t, end);
    }
    // A block reaching the end of the text also takes the blank lines before it, leaving none at
    // the end.
    if (end == t.size()) {
        while (begin > 0 && blank(t, previous_line(t, begin), begin))
            begin = previous_line(t, begin);
    }
    t.erase(begin, end - begin);
    if (!had_final_break) strip_final_break(t);
}

enum class Spacing { none, blank_lines };

// Inserts whole lines at the line start `pos` (or the end of the text). With
// blank lines, the block is set apart from text before and after it.
void insert_lines(std::string& t, std::size_t pos, std::string block, Spacing spacing,
                  std::string_view nl) {
    std::string before = t.substr(0, pos);
    const std::string after = t.substr(pos);
    // At the end of a text without a final break, the block loses its own final break so the text
    // still ends without one.
    if (after.empty() && !t.empty() && !ends_with_break(t)) strip_final_break(block);
    // The previous last line gets a break so the block starts on a line of its own.
    if (!before.empty() && !ends_with_break(before)) before += nl;
    // Example: inserting after "a = 1\n" gives "a = 1\n\n" followed by the block. No line is added
    // when the text before already ends with a blank line.
    if (spacing == Spacing::blank_lines && !before.empty() &&
        !blank(before, previous_line(before, before.size()), before.size()))
        before += nl;
    // A blank line follows the block only when the text after it starts with a non-blank line.
    if (spacing == Spacing::blank_lines && !after.empty() && !blank(after, 0, line_end(after, 0)))
        block += nl;
    t = before + block + after;
}

// The part of `doc`'s text after a byte order mark, which edits never touch.
struct Body {
    std::string_view mark;
    std::string text;
};

// Scanning and edits work on the text after the mark, and results prepend the mark again.
Body body_of(const Document& doc) {
    std::string_view t = doc.text();
    const std::string_view mark = t.starts_with(byte_order_mark) ? byte_order_mark : "";
    return {mark, std::string(t.substr(mark.size()))};
}

Result<Layout> layout_of(std::string_view text) {
    std::optional<Layout> layout = Scanner(text).scan();
    if (!layout) return fail(check_failure("the text has a layout the editor does not know"));
    return std::move(*layout);
}

const KeyPath& section_path(const Layout& layout, std::size_t section) {
    // A static empty path lets the root be returned by reference like any header's path.
    static const KeyPath root;
    return section == 0 ? root : layout.statements[layout.headers[section - 1]].path;
}

// Where lines can be added at the end of a table: past its last statement.
// An empty root table ends ahead of the first header and its comments.
std::size_t content_end(const Layout& layout, std::size_t section, std::size_t text_size) {
    // A header is a statement of its own section, so only the root can have no statements.
    // Otherwise the last one found gives the end.
    std::size_t end = npos;
    for (const Statement& s : layout.statements)
        if (s.section == section) end = s.end;
    if (end != npos) return end;
    // A root without keys takes insertions at the text's end when there is no header, otherwise
    // ahead of the first header's comment lines.
    return layout.headers.empty() ? text_size : layout.statements[layout.headers[0]].lead;
}

// One piece of the item under a key path: a header with its table's lines, or
// a key/value line inside a table above that path (dotted keys, inline tables).
struct Piece {
    // Index of the statement that starts the piece, the byte span to remove, and whether that
    // statement is a header.
    std::size_t statement;
    std::size_t begin;
    std::size_t end;
    bool header;
};

// Collects what lies under path. A header gives a piece from its line to the end of its table's
// content. A key/value line is a piece of its own only when its table is not itself under path,
// since a header piece already covers it. For {mcp_servers, a}, [mcp_servers.a] gives a header
// piece, and a.command under [mcp_servers] gives a key piece.
std::vector<Piece> pieces_of(const Layout& layout, const KeyPath& path, std::size_t text_size) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < layout.statements.size(); ++i) {
        const Statement& s = layout.statements[i];
        if (!starts_with(s.path, path)) continue;
        if (s.kind != Kind::key_value)
            pieces.push_back({i, s.begin, content_end(layout, s.section, text_size), true});
        else if (!starts_with(section_path(layout, s.section), path))
            pieces.push_back({i, s.begin, s.end, false});
    }
    return pieces;
}

// ---------------------------------------------------------------------------
// Rendering.

std::string render_string(std::string_view raw) {
    const std::string text = utf8::lossy(raw);
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    out += fmt::format("\\u{:04X}", unsigned{static_cast<unsigned char>(c)});
                else
                    out += c;
        }
    }
    return out + "\"";
}

// Bare when every byte is a bare-key character, otherwise quoted. An empty key is therefore always
// written as "".
std::string render_key(std::string_view key) {
    const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
    return bare ? std::string(key) : render_string(key);
}

// Example: {"mcp_servers","my.srv"} gives mcp_servers."my.srv".
std::string render_path(const KeyPath& path) {
    std::string out;
    for (const std::string& part : path) {
        if (!out.empty()) out += '.';
        out += render_key(part);
    }
    return out;
}

std::string render_float(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[64];
    // to_chars writes the shortest form that reads back to the same value, so 3.0 comes out as
    // "3".
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string out(buf, r.ptr);
    // The ".0" keeps "3" a float. An exponent form such as "1e+300" is already a float and gets
    // nothing added.
    if (out.find_first_of(".eE") == npos) out += ".0";
    return out;
}

// TOML has no null, so null, discarded and binary JSON values are dropped from arrays and tables.
// json_to_toml gives none for them.
bool left_out(const nlohmann::json& v) {
    return v.is_null() || v.is_discarded() || v.is_binary();
}

void render_value(const nlohmann::json& v, std::string& out) {
    switch (v.type()) {
        case nlohmann::json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            break;
        case nlohmann::json::value_t::number_integer:
            out += std::to_string(v.get<std::int64_t>());
            break;
        case nlohmann::json::value_t::number_unsigned: {
            const auto u = v.get<std::uint64_t>();
            // Unsigned values beyond the int64 range cannot be TOML integers and are written as
            // floats, so 2^63 becomes 9.223372036854776e+18.
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                out += std::to_string(u);
            else
                out += render_float(static_cast<double>(u));
            break;
        }
        case nlohmann::json::value_t::number_float:
            out += render_float(v.get<double>());
            break;
        case nlohmann::json::value_t::string:
            out += render_string(v.get_ref<const std::string&>());
            break;
        case nlohmann::json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& element : v) {
                if (left_out(element)) continue;
                if (!first) out += ", ";
                first = false;
                render_value(element, out);
            }
            out += ']';
            break;
        }
        // Written as a one-line inline table such as { a = 1, b = "x" }. An object with no members
        // left becomes {}.
        case nlohmann::json::value_t::object: {
            std::string members;
            for (const auto& [k, member] : v.items()) {
                if (left_out(member)) continue;
                members += members.empty() ? " " : ", ";
                members += render_key(k) + " = ";
                render_value(member, members);
            }
            out += members.empty() ? "{}" : "{" + members + " }";
            break;
        }
        default:
            break;
    }
}

// A standard table under its own header; object members become sub-tables
// after the plain keys, since a header ends the table above it.
void render_table(const KeyPath& path, const nlohmann::json& object, std::string_view nl,
                  std::string& out) {
    out += fmt::format("[{}]{}", render_path(path), nl);
    for (const auto& [k, v] : object.items()) {
        // Example: {command: "x", env: {A: "1"}} gives [mcp_servers.s] with command = "x", then
        // [mcp_servers.s.env] with A = "1". An empty sub-object still gets its header.
        if (left_out(v) || v.is_object()) continue;
        out += render_key(k) + " = ";
        render_value(v, out);
        out += nl;
    }
    for (const auto& [k, v] : object.items()) {
        if (!v.is_object()) continue;
        KeyPath sub = path;
        sub.push_back(k);
        render_table(sub, v, nl, out);
    }
}

std::string render_date(const toml::date& d) {
    // Year padded to four digits, month and day to two.
    return fmt::format("{:04}-{:02}-{:02}", int{d.year}, int{d.month}, int{d.day});
}

std::string render_time(const toml::time& t) {
    std::string out = fmt::format("{:02}:{:02}:{:02}", int{t.hour}, int{t.minute}, int{t.second});
    if (t.nanosecond != 0) {
        std::string fraction = fmt::format("{:09}", std::uint32_t{t.nanosecond});
        // Nanoseconds are written as nine digits with trailing zeros cut, so 500000000 gives ".5".
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += "." + fraction;
    }
    return out;
}

std::string render_date_time(const toml::date_time& dt) {
    std::string out = render_date(dt.date) + "T" + render_time(dt.time);
    if (dt.offset) {
        const int minutes = dt.offset->minutes;
        // Offset 0 is written as Z; -330 minutes gives -05:30.
        if (minutes == 0) return out + "Z";
        const int a = minutes < 0 ? -minutes : minutes;
        out += fmt::format("{}{:02}:{:02}", minutes < 0 ? '-' : '+', a / 60, a % 60);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Checking an edit: the output must parse to exactly the intended tree.

bool same_node(const toml::node& a, const toml::node& b) {
    // Deep comparison. Tables must hold the same keys with equal values in any order, and arrays
    // must match element by element. NaN equals NaN, so an untouched nan value passes the check.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case toml::node_type::table: {
            const toml::table& ta = *a.as_table();
            const toml::table& tb = *b.as_table();
            if (ta.size() != tb.size()) return false;
            for (auto&& [k, v] : ta) {
                const toml::node* other = tb.get(k.str());
                if (other == nullptr || !same_node(v, *other)) return false;
            }
            return true;
        }
        case toml::node_type::array: {
            const toml::array& aa = *a.as_array();
            const toml::array& ab = *b.as_array();
            if (aa.size() != ab.size()) return false;
            for (std::size_t i = 0; i < aa.size(); ++i)
                if (!same_node(aa[i], ab[i])) return false;
            return true;
        }
        case toml::node_type::floating_point: {
            const double x = a.as_floating_point()->get();
            const double y = b.as_floating_point()->get();
            return (std::isnan(x) && std::isnan(y)) || x == y;
        }
        case toml::node_type::string:
            return a.as_string()->get() == b.as_string()->get();
        case toml::node_type::integer:
            return a.as_integer()->get() == b.as_integer()->get();
        case toml::node_type::boolean:
            return a.as_boolean()->get() == b.as_boolean()->get();
        case toml::node_type::date:
            return a.as_date()->get() == b.as_date()->get();
        case toml::node_type::time:
            return a.as_time()->get() == b.as_time()->get();
        case toml::node_type::date_time:
            return a.as_date_time()->get() == b.as_date_time()->get();
        default:
            // Any other node type counts as different.
            return false;
    }
}

Result<toml::table> parse_for_check(std::string_view text) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& e) {
        return fail(check_failure(fmt::format("the result does not parse: {}", e.description())));
    } catch (const std::exception& e) {
        return fail(check_failure(e.what()));
    }
}

// Returns the new text only when it parses to exactly the intended tree. Callers build that tree
// from the document's own tree plus the one change.
Result<std::string> checked(std::string text, const toml::table& intended) {
    auto parsed = parse_for_check(text);
    if (!parsed) return fail(parsed.error());
    if (!same_node(*parsed, intended))
        return fail(check_failure("the result holds other values than intended"));
    return text;
}

void assign(toml::table& table, std::string_view key, const toml::node& node) {
    // visit supplies the node's concrete type, which insert_or_assign needs; an existing key of
    // that name is replaced.
    node.visit([&](const auto& concrete) { table.insert_or_assign(std::string(key), concrete); });
}

}  // namespace

// ---------------------------------------------------------------------------

Result<Document> Document::parse(std::string text) {
    try {
        // The text and the tree come from the same parse, and the edits rely on the two matching.
        toml::table root = toml::parse(text);
        return Document(std::move(text), std::move(root));
    } catch (const toml::parse_error& e) {
        return fail(fmt::format("{} at line {}, column {}", e.description(), e.source().begin.line,
                                e.source().begin.column));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

// Dates and times become strings in TOML's own form. Non-finite floats become null, since JSON
// cannot hold nan or inf.
nlohmann::json toml_to_json(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table: {
            nlohmann::json object = nlohmann::json::object();
            for (auto&& [k, v] : *node.as_table()) object[std::string(k.str())] = toml_to_json(v);
            return object;
        }
        case toml::node_type::array: {
            nlohmann::json array = nlohmann::json::array();
            for (const toml::node& element : *node.as_array())
                array.push_back(toml_to_json(element));
            return array;
        }
        case toml::node_type::string:
            return node.as_string()->get();
        case toml::node_type::integer:
            return node.as_integer()->get();
        case toml::node_type::floating_point: {
            const double d = node.as_floating_point()->get();
            return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);
        }
        case toml::node_type::boolean:
            return node.as_boolean()->get();
        case toml::node_type::date:
            return render_date(node.as_date()->get());
        case toml::node_type::time:
            return render_time(node.as_time()->get());
        case toml::node_type::date_time:
            return render_date_time(node.as_date_time()->get());
        default:
            return nullptr;
    }
}

// Renders the value as one-line TOML value text, with objects as inline tables.
std::optional<TomlValue> json_to_toml(const nlohmann::json& value) {
    if (left_out(value)) return std::nullopt;
    TomlValue out;
    render_value(value, out.text);
    return out;
}

std::optional<nlohmann::json> top_level_value(const Document& doc, std::string_view key) {
    const toml::node* node = doc.root().get(key);
    // Only plain values qualify: an absent key, a table or an array of tables gives none. Inline
    // tables count as values.
    if (node == nullptr || is_standard_table(*node) || is_array_of_tables(*node))
        return std::nullopt;
    return toml_to_json(*node);
}

nlohmann::json mcp_server_entries(const Document& doc) {
    const toml::node* servers = doc.root().get("mcp_servers");
    // An empty object when mcp_servers is absent or not a standard table.
    if (servers == nullptr || !is_standard_table(*servers)) return nlohmann::json::object();
    return toml_to_json(*servers);
}

Result<std::string> set_top_level_value(const Document& doc, std::string_view key,
                                        const TomlValue& value) {
    const std::string name = utf8::lossy(key);
    Body body = body_of(doc);
    auto layout = layout_of(body.text);
    if (!layout) return fail(layout.error());
    const std::string nl = line_break_of(body.text);
    const KeyPath path{name};
    std::string& out = body.text;

    const std::vector<Piece> pieces = pieces_of(*layout, path, out.size());
    // The simple case is exactly one root key line at exactly this path, not a table or dotted
    // keys below it. Only its value bytes are replaced, so comments on that line stay.
    const bool plain = pieces.size() == 1 && !pieces[0].header &&
                       layout->statements[pieces[0].statement].path == path;
    if (plain) {
        const Statement& s = layout->statements[pieces[0].statement];
        out.replace(s.value_begin, s.value_end - s.value_begin, value.text);
    } else {
        // Pieces are removed from the last backward so the earlier byte offsets stay valid.
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
            remove_lines(out, it->begin, it->end);
        // Scanned again because the removals shifted every offset.
        layout = layout_of(out);
        if (!layout) return fail(layout.error());
        std::size_t last_key_end = npos;
        for (const Statement& s : layout->statements)
            if (s.section == 0) last_key_end = s.end;
        const std::string line = fmt::format("{} = {}{}", render_key(name), value.text, nl);
        // The new line follows the last root key, ahead of any header. A root without keys gets it
        // before the first header, set apart by blank lines.
        if (last_key_end != npos)
            insert_lines(out, last_key_end, line, Spacing::none, nl);
        else
            insert_lines(out, content_end(*layout, 0, out.size()), line, Spacing::blank_lines, nl);
    }

    // Parsing "v = <text>" gives the node the new text should hold, and it replaces the key in a
    // copy of the original tree.
    auto parsed_value = parse_for_check("v = " + value.text);
    if (!parsed_value) return fail(parsed_value.error());
    toml::table intended = doc.root();
    assign(intended, name, *parsed_value->get("v"));
    return checked(std::string(body.mark) + out, intended);
}

// Only a root-level key line whose path is exactly the key is removed. A table or dotted keys
// under that name give none, as an absent key does.
Result<std::optional<std::string>> remove_top_level_value(const Document& doc,
                                                          std::string_view key) {
    Body body = body_of(doc);
    auto layout = layout_of(body.text);
    if (!layout) return fail(layout.error());
    const KeyPath path{std::string(key)};
    for (const Statement& s : layout->statements) {
        if (s.kind != Kind::key_value || s.section != 0 || s.path != path) continue;
        remove_lines(body.text, s.begin, s.end);
        toml::table intended = doc.root();
        intended.erase(key);
        auto out = checked(std::string(body.mark) + body.text, intended);
        if (!out) return fail(out.error());
        return std::optional<std::string>(std::move(*out));
    }
    return std::optional<std::string>();
}

Result<std::string> set_mcp_server(const Document& doc, std::string_view server,
                                   const nlohmann::json& definition) {
    const toml::node* servers = doc.root().get("mcp_servers");
    // mcp_servers held as a plain value, such as an inline table, is refused.
    if (servers != nullptr && !is_standard_table(*servers))
        return fail("mcp_servers in config.toml is not a table.");
    if (!definition.is_object()) return fail("MCP server config is not an object.");

    const std::string name = utf8::lossy(server);
    Body body = body_of(doc);
    auto layout = layout_of(body.text);
    if (!layout) return fail(layout.error());
    const std::string nl = line_break_of(body.text);
    const KeyPath path{"mcp_servers", name};
    std::string block;
    // The whole definition is rendered once as [mcp_servers.<name>] with its sub-tables, and every
    // placement below uses this block.
    render_table(path, definition, nl, block);
    std::string& out = body.text;

    const std::vector<Piece> pieces = pieces_of(*layout, path, out.size());
    if (pieces.empty()) {
        // After the last server; else right after an [mcp_servers] header; else at the end.
        std::size_t after_servers = npos;
        std::size_t after_header = npos;
        for (const Statement& s : layout->statements) {
            if (s.path.empty() || s.path[0] != "mcp_servers") continue;
            // The [mcp_servers] header alone sets after_header. Any deeper header, or a key line
            // outside a server's own table, moves after_servers to the furthest end of its table.
            if (s.kind != Kind::key_value && s.path.size() == 1)
                after_header = content_end(*layout, s.section, out.size());
            else if (s.kind != Kind::key_value || section_path(*layout, s.section).size() < 2)
                after_servers = std::max(after_servers == npos ? 0 : after_servers,
                                         content_end(*layout, s.section, out.size()));
        }
        const std::size_t pos = after_servers != npos  ? after_servers
                                : after_header != npos ? after_header
                                                       : out.size();
        insert_lines(out, pos, block, Spacing::blank_lines, nl);
    } else if (pieces[0].header) {
        // A table keeps its place; the rest of the old entry goes.
        for (std::size_t i = pieces.size() - 1; i > 0; --i)
            remove_lines(out, pieces[i].begin, pieces[i].end);
        // Replacing a tail that had no final break keeps the text without one.
        if (pieces[0].end == out.size() && !ends_with_break(out)) strip_final_break(block);
        out.replace(pieces[0].begin, pieces[0].end - pieces[0].begin, block);
    } else {
        // Dotted keys or an inline table: a header cannot stand among the keys
        // of the table that held them, so the new table follows that table's keys.
        const std::size_t section = layout->statements[pieces[0].statement].section;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
            remove_lines(out, it->begin, it->end);
        layout = layout_of(out);
        if (!layout) return fail(layout.error());
        insert_lines(out, content_end(*layout, section, out.size()), block, Spacing::blank_lines,
                     nl);
    }

    // Parsing the block alone gives the server's intended node. It goes into a copy of the
    // original tree, with mcp_servers created when it was absent.
    auto rendered = parse_for_check(block);
    if (!rendered) return fail(rendered.error());
    toml::table intended = doc.root();
    if (!intended.contains("mcp_servers")) intended.insert("mcp_servers", toml::table{});
    const toml::table* rendered_servers = (*rendered)["mcp_servers"].as_table();
    const toml::node* entry = rendered_servers ? rendered_servers->get(name) : nullptr;
    if (entry == nullptr) return fail(check_failure("the new table does not hold the server"));
    assign(*intended["mcp_servers"].as_table(), name, *entry);
    return checked(std::string(body.mark) + out, intended);
}

Result<std::optional<std::string>> remove_mcp_server(const Document& doc, std::string_view name) {
    const toml::node* servers = doc.root().get("mcp_servers");
    // An absent table, a table held as a value, or no server of that name means there is nothing
    // to do, reported as none.
    if (servers == nullptr || !is_standard_table(*servers) || !servers->as_table()->contains(name))
        return std::optional<std::string>();

    Body body = body_of(doc);
    auto layout = layout_of(body.text);
    if (!layout) return fail(layout.error());
    const std::vector<Piece> pieces =
        pieces_of(*layout, {"mcp_servers", std::string(name)}, body.text.size());
    // The tree holds the server but the scanner found no lines for it, so nothing is changed.
    if (pieces.empty()) return fail(check_failure("the server's lines were not found"));
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        remove_lines(body.text, it->begin, it->end);

    toml::table intended = doc.root();
    toml::table& remaining = *intended["mcp_servers"].as_table();
    remaining.erase(name);
    // Without a header of its own the table lives only through its servers.
    const bool has_header =
        std::any_of(layout->statements.begin(), layout->statements.end(), [](const Statement& s) {
            return s.kind == Kind::table_header && s.path == KeyPath{"mcp_servers"};
        });
    // An [mcp_servers] header keeps the emptied table present once parsed, so the intended tree
    // keeps it too.
    if (remaining.empty() && !has_header) intended.erase("mcp_servers");
    auto out = checked(std::string(body.mark) + body.text, intended);
    if (!out) return fail(out.error());
    return std::optional<std::string>(std::move(*out));
}

}  // namespace tandrel::toml_edit
