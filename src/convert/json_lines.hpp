#pragma once
// Streaming access to JSON Lines files of any size: a line reader whose one
// reusable buffer grows only to the longest line, and a line parser that
// never fails loudly (a line that is no JSON is simply no record).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>
#include <nlohmann/json.hpp>

#include "profiles/path.hpp"
#include "profiles/unique_fd.hpp"

namespace tandrel::convert {

// Reads a file line by line. Every line handed out has at least
// simdjson::SIMDJSON_PADDING readable bytes after its end, so it can be
// parsed in place. A read error ends the file as if it ended there.
class LineReader {
  public:
    static constexpr std::size_t kDefaultChunk = std::size_t{1} << 20;

    // An unopenable file reads as an empty one.
    explicit LineReader(const paths::Path& path, std::size_t chunk = kDefaultChunk);

    bool opened() const { return static_cast<bool>(fd_); }

    // The next line without its "\n"; false at the end. A final line without
    // "\n" counts as a line.
    bool next(std::string_view& line);

  private:
    bool fill();

    UniqueFd fd_;
    std::unique_ptr<char[]> buf_;
    std::size_t capacity_ = 0;  // usable bytes, padding not counted
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

// A line with a "\r" before its end dropped and White_Space trimmed.
std::string_view trim_line(std::string_view line);

// Parses one line (trimmed by the caller) into a document that stays valid
// until the next call. Invalid UTF-8 is replaced by U+FFFD before parsing;
// what the fast parser refuses but a standard one takes (integers beyond 64
// bits) is parsed again through nlohmann::json. Nothing else is a document.
class LineParser {
  public:
    LineParser();
    // `line` needs simdjson::SIMDJSON_PADDING readable bytes after it (lines
    // from LineReader have them); other text goes through `parse_copy`.
    std::optional<simdjson::dom::element> parse(std::string_view line);
    std::optional<simdjson::dom::element> parse_copy(std::string_view text);

  private:
    std::optional<simdjson::dom::element> parse_padded(const char* data, std::size_t size);

    simdjson::dom::parser parser_;
    std::string padded_;    // text given by copy
    std::string repaired_;  // the line with invalid UTF-8 replaced
    std::string standard_;  // the standard parser's rendering
};

// Visits the parsed records of a JSON Lines file in order; blank lines and
// lines that are no JSON are passed over. `wants` (when set) sees each raw
// line first and may pass it over unparsed. The visitor returns false to stop.
using LineFilter = std::function<bool(std::string_view raw_line)>;
void for_each_json_line(const paths::Path& path,
                        const std::function<bool(simdjson::dom::element)>& visit,
                        const LineFilter& wants = {});

// Member access on parsed records: as JSON readers that keep the last of
// repeated keys see them.
std::optional<simdjson::dom::element> member(simdjson::dom::element object, std::string_view key);
std::optional<std::string_view> string_member(simdjson::dom::element object, std::string_view key);
std::optional<std::string_view> as_string(simdjson::dom::element value);

// `as_text` over a parsed value.
std::string as_text(simdjson::dom::element value);

// The parsed value as a nlohmann::json value (for tool inputs).
nlohmann::json to_json_value(simdjson::dom::element value);

// `try_parse_json` with a parser the caller keeps for many texts.
nlohmann::json parse_or_raw(LineParser& parser, std::string_view text);

// Whether raw JSON text might hold the ASCII `word` inside a string once
// escapes are decoded: when its bytes hold it, or hold a "\u" escape of one of
// its characters. Far cheaper than parsing; never wrong when it says no.
bool may_contain(std::string_view raw, std::string_view word);

}  // namespace tandrel::convert
