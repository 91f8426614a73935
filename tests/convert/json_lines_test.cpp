/*
 * Exercises the JSON Lines reading layer. LineReader splits a file into lines across fixed-size
 * chunk reads, and trim_line and LineParser turn each line into a simdjson element. member and
 * string_member look keys up in that element, and for_each_json_line ties reading, filtering and
 * parsing together. may_contain is a raw-text pre-filter, and compact_json is checked byte for
 * byte against nlohmann's own dump so parsed records can be written out exactly as nlohmann would.
 */
#include "convert/json_lines.hpp"

#include <gtest/gtest.h>

#include "convert/json_write.hpp"
#include "support/temp_home.hpp"

namespace tandrel::convert {
namespace {

using nlohmann::json;
using tandrel::testing::TempHome;
using tandrel::testing::write_file;

// Reads every line at the given chunk size, copying each view into an owned string so the result
// outlives the reader.
std::vector<std::string> all_lines(const std::filesystem::path& p, std::size_t chunk) {
    LineReader reader(p, chunk);
    std::vector<std::string> out;
    std::string_view line;
    while (reader.next(line)) {
        // Every line can be parsed in place: its padding is readable.
        volatile char last = line.data()[line.size() + simdjson::SIMDJSON_PADDING - 1];
        (void)last;
        out.emplace_back(line);
    }
    return out;
}

TEST(LineReader, SplitsAcrossChunksAndGrowsForLongLines) {
    TempHome home;
    const std::string long_line(10'000, 'x');
    write_file(home / "f", "a\r\n\nbb\n" + long_line + "\nlast");
    // Chunks of 1 and 3 bytes make every line straddle reads, and the 10,000-byte line is longer
    // than every chunk but the default, so the reader must grow its buffer; each size must still
    // give the same lines.
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{3}, std::size_t{4096}, LineReader::kDefaultChunk}) {
        // Only "\n" ends a line. The "\r" of the CRLF pair therefore stays, the gap between two
        // newlines is kept as "", and the unterminated last line is still returned.
        const std::vector<std::string> expected = {"a\r", "", "bb", long_line, "last"};
        EXPECT_EQ(all_lines(home / "f", chunk), expected) << chunk;
    }
    write_file(home / "g", "one\n");
    // A final newline does not add a trailing empty line.
    EXPECT_EQ(all_lines(home / "g", 2), std::vector<std::string>{"one"});
    write_file(home / "empty", "");
    EXPECT_TRUE(all_lines(home / "empty", 8).empty());
    // A missing file reads as no lines rather than failing; opened() is what tells it apart from
    // an empty file.
    EXPECT_TRUE(all_lines(home / "missing", 8).empty());
    EXPECT_FALSE(LineReader(home / "missing").opened());
}

TEST(TrimLine, DropsCarriageReturnAndWhiteSpace) {
    EXPECT_EQ(trim_line("{}\r"), "{}");
    EXPECT_EQ(trim_line("  {} \t"), "{}");
    // Besides ASCII spaces, tabs and carriage returns, this two-byte sequence at the start is also
    // dropped as white space.
    EXPECT_EQ(trim_line("\xC2\xA0{}"), "{}");
    EXPECT_EQ(trim_line(" \r"), "");
}

TEST(LineParser, TakesWhatAStandardParserTakesAndNothingElse) {
    LineParser parser;
    // Renders the parse through to_json_value and compact_json, or gives "none" when parse_copy
    // yields nothing.
    const auto dump = [&](std::string_view text) -> std::string {
        const auto parsed = parser.parse_copy(text);
        return parsed ? compact_json(to_json_value(*parsed)) : "none";
    };
    // Keys come out sorted, so the member order in the line does not matter.
    EXPECT_EQ(dump(R"({"b":1,"a":[true,null,"x"]})"), R"({"a":[true,null,"x"],"b":1})");
    // Invalid UTF-8 is replaced rather than losing the record.
    EXPECT_EQ(dump("{\"t\":\"a\xFF"
                   "b\"}"),
              "{\"t\":\"a\xEF\xBF\xBD"
              "b\"}");
    // An integer too large for 64 bits is kept as a double rather than refused.
    EXPECT_EQ(dump(R"({"n":123456789012345678901234567890})"), R"({"n":1.2345678901234568e+29})");
    EXPECT_EQ(dump(R"({"a":1,"a":2})"), R"({"a":2})");
    // Refused inputs: empty text, an unclosed object, text after the value, a raw tab in a string,
    // a lone surrogate escape, an exponent past a double's range, bare words, 2000 unclosed
    // brackets, and even balanced nesting 2000 levels deep.
    for (const std::string& bad : std::vector<std::string>{
             "", "{", "{\"a\":1} x", "{\"a\":\"x\ty\"}", "{\"a\":\"\\ud800\"}", "{\"a\":1e400}",
             "not json", std::string(2000, '['), std::string(2000, '[') + std::string(2000, ']')})
        EXPECT_EQ(dump(bad), "none") << bad;
}

TEST(Member, TheLastOfRepeatedKeysCounts) {
    LineParser parser;
    const auto record = parser.parse_copy(R"({"type":"a","type":"user","n":1})");
    ASSERT_TRUE(record);
    // Of the two "type" members, the later one is returned.
    EXPECT_EQ(string_member(*record, "type"), "user");
    // A member that exists but is not a string still gives nothing.
    EXPECT_FALSE(string_member(*record, "n"));
    EXPECT_FALSE(member(*record, "missing"));
}

TEST(ForEachJsonLine, SkipsBlankAndBrokenLinesAndStopsOnRequest) {
    TempHome home;
    // Blank, white-space-only and unparseable lines are skipped. The CRLF line still parses, and a
    // top-level array is passed on like an object.
    write_file(home / "f", "{\"n\":1}\n\n  \nbroken\n{\"n\":2}\r\n[3]\n{\"n\":4}");
    std::vector<std::string> seen;
    for_each_json_line(home / "f", [&](simdjson::dom::element e) {
        seen.push_back(compact_json(to_json_value(e)));
        // Returning false stops the walk: after the third record the size is 3, so {"n":4} is
        // never reached.
        return seen.size() < 3;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"n":1})", R"({"n":2})", "[3]"}));
    seen.clear();
    for_each_json_line(
        home / "f",
        [&](simdjson::dom::element e) {
            seen.push_back(compact_json(to_json_value(e)));
            return true;
        },
        [](std::string_view raw) { return raw.find('2') == std::string_view::npos; });
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"n":1})", "[3]", R"({"n":4})"}));
}

TEST(MayContain, NoSpellingOfTheWordSlipsThrough) {
    const std::string word = "session_meta";
    for (const std::string yes :
         {R"({"type":"session_meta"})", R"({"type":"session\u005fmeta"})",
          R"({"type":"sessio\u006E_meta"})", R"({"t":"\u001b[0m","type":"\u0073ession_meta"})",
          R"({"a":"\u00")"})
        EXPECT_TRUE(may_contain(yes, word)) << yes;
    for (const std::string no :
         {R"({"type":"response_item"})", R"({"t":"\u001b[31mred\u001b[0m \n\t\"q\""})",
          R"({"t":"\u00e9 \uD83D\uDE80"})", R"({"t":"\\uzzzz"})"})
        EXPECT_FALSE(may_contain(no, word)) << no;
    EXPECT_TRUE(may_contain(R"({"\u0063wd":"/w"})", "cwd"));
}

TEST(JsonWrite, IsExactlyWhatNlohmannDumps) {
    // Covers sorted nested keys, every escape and control character, an embedded NUL (length 9
    // keeps it), valid and invalid UTF-8, 1e100, -0.0, the largest unsigned 64-bit value and empty
    // containers.
    const std::vector<json> values = {
        json::parse(R"({"z":1,"a":{"y":[1,2.5,-3,true,false,null],"b":"x"},"m":""})"),
        json("quote \" backslash \\ slash / tab \t nl \n cr \r bs \b ff \f bell \x07 del \x7F"),
        json(std::string("nul \0 end", 9)),
        json("h\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x80"),
        json("bad \xFF\xFE \xE2\x82 tail \xC0\xAF \xED\xA0\x80 \xF0\x9F\x98"),
        json(std::string(1000, 'a') + "\"" + std::string(37, 'b') + "\x01"),
        json(1.0),
        json(1e100),
        json(-0.0),
        json(18446744073709551615ULL),
        json(-7),
        json::array(),
        json::object(),
    };
    for (const auto& v : values)
        EXPECT_EQ(compact_json(v), v.dump(-1, ' ', false, json::error_handler_t::replace));

    // Escapes at every offset within a word and runs of every length.
    const std::string alphabet = std::string("ab\"\\\n\x01\x1f \xC3\xA9", 10);
    std::string text;
    for (std::size_t i = 0; i < 300; ++i) {
        // The i / 13 term shifts the cycle of 7 so escapes land at changing offsets; for i = 13
        // the index is (91 + 1) % 10 = 2, a quote.
        text += alphabet[(i * 7 + i / 13) % alphabet.size()];
        // Every fifth step adds a plain byte (for i = 0 a 'p'), so runs between escapes vary in
        // length.
        if (i % 5 == 0) text += "plain-run-of-bytes"[i % 17];
        const json v = text;
        // ASSERT stops at the first mismatch and reports i, giving the shortest failing text.
        ASSERT_EQ(compact_json(v), v.dump(-1, ' ', false, json::error_handler_t::replace)) << i;
    }
}

}  // namespace
}  // namespace tandrel::convert
