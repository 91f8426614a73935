/*
 * Checks how decode<T> turns parsed request JSON into strings, booleans, optional strings, string
 * lists and change records, and the exact refusal text it gives for each wrong JSON kind. Each
 * table row is parsed by parse, decoded by outcome<T> into either a compact JSON dump or the
 * refusal message, and compared by check<T>. The last two tests pin how unexpected_value names a
 * number or a string inside such messages.
 */
#include "bridge/decode.hpp"

#include <gtest/gtest.h>

#include "bridge/change_records.hpp"

namespace tandrel::bridge {
namespace {

// Records a parse failure without stopping the test and returns a null Json, so the row still runs
// and then fails on its expected outcome.
Json parse(std::string_view text) {
    auto parsed = parse_request_json(text);
    if (!parsed) ADD_FAILURE() << parsed.error();
    return parsed.value_or(Json());
}

// One row of the accepted/refused table: the JSON text and what decoding it
// gives, either the value's compact JSON or the reader's message.
struct Case {
    std::string json;
    std::string want;  // compact JSON of the decoded value, or the message
    bool accepted;
};

template <class T>
std::string outcome(const Json& value, bool& accepted) {
    auto decoded = decode<T>(value);
    // Set before the early return, so a refused value still reports false to check.
    accepted = decoded.has_value();
    if (!decoded) return decoded.error();
    if constexpr (std::is_same_v<T, PairShareChange> ||
                  std::is_same_v<T, std::vector<PairShareChange>>)
        return "";  // the records' fields are checked in change_records_test
    else if constexpr (std::is_same_v<T, std::optional<std::string>>)
        return *decoded ? Json(**decoded).dump() : "none";
    else
        return Json(*decoded).dump();
}

template <class T>
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        bool accepted = false;
        EXPECT_EQ(outcome<T>(parse(c.json), accepted), c.want) << c.json;
        EXPECT_EQ(accepted, c.accepted) << c.json;
    }
}

// A refusal names the JSON kind found: numbers and booleans with their value in backticks, strings
// in quotes, arrays and objects only as sequence or map.
TEST(BridgeDecode, StringTakesOnlyAJsonString) {
    check<std::string>({
        {R"("installed")", R"("installed")", true},
        {R"("")", R"("")", true},
        {R"("é ✓")", R"("é ✓")", true},
        {"null", "invalid type: null, expected a string", false},
        {"5", "invalid type: integer `5`, expected a string", false},
        {"-5", "invalid type: integer `-5`, expected a string", false},
        {"1.5", "invalid type: floating point `1.5`, expected a string", false},
        {"true", "invalid type: boolean `true`, expected a string", false},
        {"false", "invalid type: boolean `false`, expected a string", false},
        {R"(["a"])", "invalid type: sequence, expected a string", false},
        {R"({"a":1})", "invalid type: map, expected a string", false},
    });
}

// Nothing is coerced: 0, 1 and the string true are all refused, each named by its own kind.
TEST(BridgeDecode, BoolTakesOnlyTrueAndFalse) {
    check<bool>({
        {"true", "true", true},
        {"false", "false", true},
        {"0", "invalid type: integer `0`, expected a boolean", false},
        {"1", "invalid type: integer `1`, expected a boolean", false},
        {R"("true")", R"(invalid type: string "true", expected a boolean)", false},
        {"null", "invalid type: null, expected a boolean", false},
        {"[]", "invalid type: sequence, expected a boolean", false},
        {"{}", "invalid type: map, expected a boolean", false},
    });
}

// null is the one extra input accepted here and decodes to nullopt; the other wrong kinds give the
// same expected-a-string text as a plain string.
TEST(BridgeDecode, OptionalStringTakesAStringOrNull) {
    check<std::optional<std::string>>({
        {R"("me@example.com")", R"("me@example.com")", true},
        {R"("")", R"("")", true},
        {"null", "none", true},
        {"7", "invalid type: integer `7`, expected a string", false},
        {"false", "invalid type: boolean `false`, expected a string", false},
        {"[]", "invalid type: sequence, expected a string", false},
        {"{}", "invalid type: map, expected a string", false},
    });
}

// A bad element gives that element's own message with no index, so ["a",1] reports the integer 1
// as not a string.
TEST(BridgeDecode, ListOfStringsTakesAnArrayOfStrings) {
    check<std::vector<std::string>>({
        {R"(["a","b"])", R"(["a","b"])", true},
        {"[]", "[]", true},
        {R"("a")", R"(invalid type: string "a", expected a sequence)", false},
        {"null", "invalid type: null, expected a sequence", false},
        {R"({"0":"a"})", "invalid type: map, expected a sequence", false},
        {R"(["a",1])", "invalid type: integer `1`, expected a string", false},
        {R"(["a",null])", "invalid type: null, expected a string", false},
        {R"([["a"]])", "invalid type: sequence, expected a string", false},
    });
}

// Both an object with named fields and a two-element array are accepted; a scalar is refused with
// the struct's name in the message.
TEST(BridgeDecode, ChangeRecordTakesAnObjectOrAnArray) {
    check<PairShareChange>({
        {R"({"extension_id":"x","shared":true})", "", true},
        {R"(["x",false])", "", true},
        {R"("x")", R"(invalid type: string "x", expected struct PairShareChange)", false},
        {"5", "invalid type: integer `5`, expected struct PairShareChange", false},
        {"null", "invalid type: null, expected struct PairShareChange", false},
        {"true", "invalid type: boolean `true`, expected struct PairShareChange", false},
    });
}

// A bad element passes the record decoder's message through unchanged, and an object without
// extension_id names that field.
TEST(BridgeDecode, ListOfChangeRecordsTakesAnArrayOfRecords) {
    check<std::vector<PairShareChange>>({
        {"[]", "", true},
        {R"([{"extension_id":"x","shared":true},["y",false]])", "", true},
        {R"({"extension_id":"x","shared":true})", "invalid type: map, expected a sequence", false},
        {"null", "invalid type: null, expected a sequence", false},
        {R"([["y",false],"z"])", R"(invalid type: string "z", expected struct PairShareChange)",
         false},
        {R"([{"shared":true}])", "missing field `extension_id`", false},
    });
}

// Integers print as written up to the unsigned 64-bit maximum and the signed minimum;
// 18446744073709551616, one above that maximum, becomes a float. Floats always carry a point or an
// exponent: 1e2 prints as 100.0, 1e15 stays plain but 1e16 does not, and 0.00001 stays plain while
// 0.000001 becomes 1e-6.
TEST(BridgeDecode, NumbersAreNamedAsTheReaderPrintsThem) {
    const std::pair<std::string, std::string> cases[] = {
        {"0", "integer `0`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"-9223372036854775808", "integer `-9223372036854775808`"},
        {"1.0", "floating point `1.0`"},
        {"-0.0", "floating point `-0.0`"},
        {"0.25", "floating point `0.25`"},
        {"1e2", "floating point `100.0`"},
        {"123456789.125", "floating point `123456789.125`"},
        {"1e16", "floating point `1e16`"},
        {"1e15", "floating point `1000000000000000.0`"},
        {"0.0001", "floating point `0.0001`"},
        {"0.00001", "floating point `0.00001`"},
        {"0.000001", "floating point `1e-6`"},
        {"1.5e-7", "floating point `1.5e-7`"},
        {"1e300", "floating point `1e300`"},
        {"2.5e20", "floating point `2.5e20`"},
        {"18446744073709551616", "floating point `1.8446744073709552e19`"},
    };
    for (const auto& [json, want] : cases) EXPECT_EQ(unexpected_value(parse(json)), want) << json;
}

TEST(BridgeDecode, StringsAreQuotedWithTheirEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {R"("plain")", R"(string "plain")"},
        {R"("say \"hi\"")", R"(string "say \"hi\"")"},
        {R"("back\\slash")", R"(string "back\\slash")"},
        {R"("a\nb\tc\rd")", R"(string "a\nb\tc\rd")"},
        {R"("\u0000\u001b\u007f")", R"(string "\0\u{1b}\u{7f}")"},
        {R"("\u0085")", R"(string "\u{85}")"},
        {R"("it's é")", R"(string "it's é")"},
    };
    for (const auto& [json, want] : cases) EXPECT_EQ(unexpected_value(parse(json)), want) << json;
}

}  // namespace
}  // namespace tandrel::bridge
