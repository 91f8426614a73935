/*
 * Reads JSON Lines files as a stream and parses each line with simdjson. LineReader keeps one
 * padded buffer, compacting and doubling it so a line always fits, and hands out views into it.
 * LineParser parses those views in place, repairing invalid UTF-8 and handing other refused text
 * to nlohmann::json before parsing its output again. for_each_json_line joins the two, and the
 * other functions read members and text, convert elements to nlohmann::json and pre-screen raw
 * lines with a vectorised byte search.
 */
#include "convert/json_lines.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::convert {
namespace {

// simdjson needs this many readable bytes after any text it parses, so every buffer given to the
// parser carries them.
constexpr std::size_t kPadding = simdjson::SIMDJSON_PADDING;

// Deeper documents are refused before nlohmann::json sees them: its writer
// and destructor recurse, and the fast parser refuses them too.
constexpr std::size_t kMaxDepth = 1024;

// Counts bracket depth outside strings; a backslash inside a string skips the next character so an
// escaped quote does not end it. Closers with nothing open are ignored, and 1025 opening brackets
// in a row exceed the limit.
bool nesting_within(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace

LineReader::LineReader(const paths::Path& path, std::size_t chunk)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
      buf_(new char[chunk + kPadding]),
      capacity_(chunk) {
    // The padding after the usable bytes stays zeroed, so even a line ending at the last usable
    // byte is followed by readable bytes.
    std::memset(buf_.get() + capacity_, 0, kPadding);
    if (!fd_) eof_ = true;
}

bool LineReader::fill() {
    if (begin_ > 0) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Only a buffer already full of one unfinished line grows: doubling from 1 MiB, a 3 MiB line
    // ends up in a 4 MiB buffer.
    if (end_ == capacity_) {
        const std::size_t grown = capacity_ * 2;
        std::unique_ptr<char[]> bigger(new char[grown + kPadding]);
        std::memcpy(bigger.get(), buf_.get(), end_);
        std::memset(bigger.get() + grown, 0, kPadding);
        buf_ = std::move(bigger);
        capacity_ = grown;
    }
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buf_.get() + end_, capacity_ - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        end_ += static_cast<std::size_t>(n);
        return true;
    }
}

bool LineReader::next(std::string_view& line) {
    // Only bytes not yet searched are scanned for a newline; after fill moves the data, the search
    // resumes where it left off.
    std::size_t searched = begin_;
    for (;;) {
        const char* start = buf_.get() + searched;
        if (const void* nl = std::memchr(start, '\n', end_ - searched)) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(nl) - buf_.get());
            line = std::string_view(buf_.get() + begin_, at - begin_);
            begin_ = at + 1;
            return true;
        }
        if (eof_) {
            if (begin_ == end_) return false;
            line = std::string_view(buf_.get() + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
        const std::size_t seen = end_ - begin_;
        fill();
        searched = begin_ + seen;
    }
}

std::string_view trim_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Trimming is skipped when both ends are printable ASCII, since every White_Space character is
    // either at most 0x20 or outside ASCII: "{}" returns as it is, while " {}" goes through the
    // full trim.
    const bool plain_ends = !line.empty() && static_cast<unsigned char>(line.front()) > 0x20 &&
                            static_cast<unsigned char>(line.front()) < 0x80 &&
                            static_cast<unsigned char>(line.back()) > 0x20 &&
                            static_cast<unsigned char>(line.back()) < 0x80;
    return plain_ends ? line : unicode::trim(line);
}

LineParser::LineParser() = default;

std::optional<simdjson::dom::element> LineParser::parse(std::string_view line) {
    return parse_padded(line.data(), line.size());
}

std::optional<simdjson::dom::element> LineParser::parse_copy(std::string_view text) {
    padded_.assign(text);
    padded_.append(kPadding, '\0');
    return parse_padded(padded_.data(), text.size());
}

std::optional<simdjson::dom::element> LineParser::parse_padded(const char* data, std::size_t size) {
    simdjson::dom::element element;
    // The false argument tells simdjson that the input already carries its padding, so it is
    // parsed where it lies.
    auto error = parser_.parse(data, size, false).get(element);
    if (!error) return element;
    std::string_view text(data, size);
    if (error == simdjson::UTF8_ERROR) {
        // Invalid UTF-8 is replaced and the result parsed once more, from the parser's own padded
        // copy.
        repaired_ = utf8::lossy(text);
        const std::size_t repaired_size = repaired_.size();
        repaired_.append(kPadding, '\0');
        error = parser_.parse(repaired_.data(), repaired_size, false).get(element);
        if (!error) return element;
        text = std::string_view(repaired_.data(), repaired_size);
    }
    if (error == simdjson::UTF8_ERROR || error == simdjson::DEPTH_ERROR ||
        error == simdjson::UNESCAPED_CHARS || error == simdjson::EMPTY)
        return std::nullopt;
    // What is left may still be JSON that the fast parser does not take
    // (integers beyond 64 bits): a standard parser decides, and its output is
    // read again.
    if (!nesting_within(text, kMaxDepth)) return std::nullopt;
    try {
        const auto value = nlohmann::json::parse(text);
        // The standard parser's value is written back as compact JSON, with any invalid UTF-8 in
        // its strings replaced, so simdjson parses it and the returned element lives in parser_'s
        // document like any other.
        standard_ = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const std::size_t standard_size = standard_.size();
        standard_.append(kPadding, '\0');
        // A failure here, or any exception from nlohmann::json, means the line is no document.
        if (parser_.parse(standard_.data(), standard_size, false).get(element)) return std::nullopt;
        return element;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void for_each_json_line(const paths::Path& path,
                        const std::function<bool(simdjson::dom::element)>& visit,
                        const LineFilter& wants) {
    LineReader reader(path);
    LineParser parser;
    std::string_view raw;
    while (reader.next(raw)) {
        if (wants && !wants(raw)) continue;
        const auto line = trim_line(raw);
        if (line.empty()) continue;
        const auto record = parser.parse(line);
        if (!record) continue;
        // Returning false from the visitor stops at once; the file's remaining lines are never
        // read.
        if (!visit(*record)) return;
    }
}

std::optional<simdjson::dom::element> member(simdjson::dom::element object, std::string_view key) {
    simdjson::dom::object fields;
    if (object.get_object().get(fields)) return std::nullopt;
    std::optional<simdjson::dom::element> found;
    for (const auto field : fields)
        if (field.key == key) found = field.value;
    return found;
}

std::optional<std::string_view> as_string(simdjson::dom::element value) {
    std::string_view text;
    if (value.get_string().get(text)) return std::nullopt;
    return text;
}

std::optional<std::string_view> string_member(simdjson::dom::element object, std::string_view key) {
    const auto value = member(object, key);
    if (!value) return std::nullopt;
    return as_string(*value);
}

std::string as_text(simdjson::dom::element value) {
    if (const auto text = as_string(value)) return std::string(*text);
    simdjson::dom::array parts;
    if (value.get_array().get(parts)) return {};
    std::string out;
    for (const auto part : parts) {
        if (const auto text = as_string(part)) {
            out.append(*text);
        } else if (part.is_object()) {
            if (const auto inner = string_member(part, "text")) out.append(*inner);
        }
    }
    return out;
}

nlohmann::json to_json_value(simdjson::dom::element value) {
    using T = simdjson::dom::element_type;
    // Each case has just checked the type, so the unchecked value_unsafe accessors suffice;
    // recursion is bounded because deeper documents were refused when parsed.
    switch (value.type()) {
        case T::OBJECT: {
            auto out = nlohmann::json::object();
            const simdjson::dom::object fields = value.get_object().value_unsafe();
            for (const auto field : fields)
                out[std::string(field.key)] = to_json_value(field.value);
            return out;
        }
        case T::ARRAY: {
            auto out = nlohmann::json::array();
            const simdjson::dom::array elements = value.get_array().value_unsafe();
            for (const auto element : elements) out.push_back(to_json_value(element));
            return out;
        }
        case T::STRING:
            return std::string(value.get_string().value_unsafe());
        case T::INT64:
            return value.get_int64().value_unsafe();
        case T::UINT64:
            return value.get_uint64().value_unsafe();
        case T::DOUBLE:
            return value.get_double().value_unsafe();
        case T::BOOL:
            return value.get_bool().value_unsafe();
        case T::NULL_VALUE:
            return nullptr;
    }
    return nullptr;
}

nlohmann::json parse_or_raw(LineParser& parser, std::string_view text) {
    // parse_copy adds the padding that text from elsewhere lacks; an unfinished object such as
    // {"a": comes back wrapped as the raw member.
    if (const auto parsed = parser.parse_copy(text)) return to_json_value(*parsed);
    return nlohmann::json{{"raw", std::string(text)}};
}

namespace {

// A substring search sixteen places at a time: a place is a candidate when
// the needle's first and last bytes both match there, which is rare, and only
// candidates are compared whole. Library searches run at a fraction of this
// speed on long lines of text.
std::size_t find_bytes(std::string_view haystack, std::string_view needle, std::size_t from) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    const std::size_t n = needle.size();
    // An empty needle is found at from when from lies within the text, as with
    // std::string_view::find; a needle longer than what remains is never found.
    if (from > haystack.size() || n == 0 || haystack.size() - from < n)
        return n == 0 && from <= haystack.size() ? from : std::string_view::npos;
    const char* const base = haystack.data();
    const char* p = base + from;
    const char* const last_start = base + haystack.size() - n;  // the last place that fits
    const Bytes first = Bytes{} + static_cast<unsigned char>(needle.front());
    const Bytes last = Bytes{} + static_cast<unsigned char>(needle.back());
    // The block loop runs while 16 whole candidate places remain, so the second load, reaching n -
    // 1 bytes further, never passes the haystack's end; the byte loop below covers the last
    // places.
    while (last_start - p >= 16) {
        Bytes a, b;
        std::memcpy(&a, p, 16);
        std::memcpy(&b, p + n - 1, 16);
        const auto hits = (a == first) & (b == last);
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, 16);
        for (int half = 0; half < 2; ++half) {
            // Each lane is all ones or all zeros; lanes are taken lowest first.
            for (std::uint64_t h = halves[half]; h != 0;) {
                // Each lane is eight bits of its half, so the trailing zero count divided by eight
                // is its index: a hit in lane 2 gives 16 zeros and index 2.
                const int lane = std::countr_zero(h) >> 3;
                const char* at = p + half * 8 + lane;
                // First and last bytes already match, so only the inner n - 2 bytes are compared;
                // a needle of one or two bytes needs no comparison.
                if (n <= 2 || std::memcmp(at + 1, needle.data() + 1, n - 2) == 0)
                    return static_cast<std::size_t>(at - base);
                h &= ~(std::uint64_t{0xFF} << (lane * 8));
            }
        }
        p += 16;
    }
    for (; p <= last_start; ++p)
        if (*p == needle.front() && std::memcmp(p, needle.data(), n) == 0)
            return static_cast<std::size_t>(p - base);
    return std::string_view::npos;
}

}  // namespace

bool may_contain(std::string_view raw, std::string_view word) {
    if (find_bytes(raw, word, 0) != std::string_view::npos) return true;
    // Any other spelling needs a "\u" escape of one of the word's characters
    // (the two-character escapes stand for none of them).
    for (std::size_t at = find_bytes(raw, "\\u", 0); at != std::string_view::npos;
         at = find_bytes(raw, "\\u", at + 2)) {
        // An escape cut short by the line's end cannot be ruled out, so the answer stays yes.
        if (raw.size() - at < 6) return true;
        unsigned code = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const char c = raw[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                code = 0x10000;  // no escape: whatever follows is someone else's
                break;
            }
            code = code * 16 + static_cast<unsigned>(digit);
        }
        if (code < 0x80 && word.find(static_cast<char>(code)) != std::string_view::npos)
            return true;
    }
    return false;
}

}  // namespace tandrel::convert
