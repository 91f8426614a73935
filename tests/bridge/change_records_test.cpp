/*
 * Checks how change records are decoded from request JSON: each record type takes either a map
 * keyed by field names or an array holding its fields by position, and every refusal carries an
 * exact message. The helpers parse text with the request parser, decode into the record type, and
 * compare either the decoded value or the error text.
 */
#include "bridge/change_records.hpp"

#include <gtest/gtest.h>

namespace tandrel::bridge {
namespace {

// A parse failure is recorded as a test failure but still yields a null `Json`, so the decode step
// runs and reports too.
Json parse(std::string_view text) {
    auto parsed = parse_request_json(text);
    if (!parsed) ADD_FAILURE() << parsed.error();
    return parsed.value_or(Json());
}

// On a refusal the `ASSERT` returns from this helper before `*got` is read.
template <class R>
void expect_record(std::string_view json, const R& want) {
    auto got = decode<R>(parse(json));
    ASSERT_TRUE(got.has_value()) << json << ": " << got.error();
    EXPECT_EQ(*got, want) << json;
}

// Passes only when decoding fails and the message matches exactly.
template <class R>
void expect_refused(std::string_view json, std::string_view message) {
    auto got = decode<R>(parse(json));
    ASSERT_FALSE(got.has_value()) << json;
    EXPECT_EQ(got.error(), message) << json;
}

TEST(ChangeRecords, LibraryCellChangeInBothForms) {
    const LibraryCellChange with_source{"skill:a", "profile:work", true, "default"};
    const LibraryCellChange without{"skill:a", "profile:work", true, std::nullopt};
    expect_record(
        R"({"row_id":"skill:a","target_install_id":"profile:work","wants":true,"source_install_id":"default"})",
        with_source);
    // The array form lists the fields in declaration order: row, target, wants, source.
    expect_record(R"(["skill:a","profile:work",true,"default"])", with_source);
    // The optional source may be absent or null in map form...
    expect_record(R"({"row_id":"skill:a","target_install_id":"profile:work","wants":true})",
                  without);
    expect_record(
        R"({"row_id":"skill:a","target_install_id":"profile:work","wants":true,"source_install_id":null})",
        without);
    // ...but must have its place in array form.
    expect_record(R"(["skill:a","profile:work",true,null])", without);
    // Three elements leave out even a null for the optional source, so the message gives the count
    // found against the 4 required; five elements get a different message, one about too many.
    expect_refused<LibraryCellChange>(
        R"(["skill:a","profile:work",true])",
        "invalid length 3, expected struct LibraryCellChange with 4 elements");
    expect_refused<LibraryCellChange>(
        "[]", "invalid length 0, expected struct LibraryCellChange with 4 elements");
    expect_refused<LibraryCellChange>(R"(["skill:a","profile:work",true,null,"x"])",
                                      "invalid length 5, expected fewer elements in array");
}

TEST(ChangeRecords, MapFormRefusalsNameTheField) {
    expect_refused<LibraryCellChange>(R"({"row_id":"a","wants":true})",
                                      "missing field `target_install_id`");
    expect_refused<LibraryCellChange>("{}", "missing field `row_id`");
    expect_refused<LibraryCellChange>(R"({"target_install_id":"t","row_id":"a"})",
                                      "missing field `wants`");
    // A key written twice is refused by name, unlike command arguments, where the last value wins.
    expect_refused<LibraryCellChange>(
        R"({"row_id":"a","row_id":"b","target_install_id":"t","wants":true})",
        "duplicate field `row_id`");
    // A repeated field is refused even when its first value was null.
    expect_refused<LibraryCellChange>(
        R"({"row_id":"a","target_install_id":"t","wants":true,"source_install_id":null,"source_install_id":"d"})",
        "duplicate field `source_install_id`");
    // Type messages name the JSON kind and quote the value: integers in backticks, strings in
    // double quotes.
    expect_refused<LibraryCellChange>(R"({"row_id":5,"target_install_id":"t","wants":true})",
                                      "invalid type: integer `5`, expected a string");
    expect_refused<LibraryCellChange>(R"({"row_id":"a","target_install_id":"t","wants":"yes"})",
                                      R"(invalid type: string "yes", expected a boolean)");
    expect_refused<LibraryCellChange>(
        R"({"row_id":"a","target_install_id":"t","wants":true,"source_install_id":3})",
        "invalid type: integer `3`, expected a string");
    // Faults are met in the order the keys were written.
    expect_refused<LibraryCellChange>(R"({"wants":1,"row_id":2})",
                                      "invalid type: integer `1`, expected a boolean");
}

// Unknown keys are skipped without their values being looked at, even when repeated; "kind" is one
// of them.
TEST(ChangeRecords, UnknownKeysAreIgnoredWhateverTheyHold) {
    expect_record(
        R"({"kind":"skills","row_id":"a","target_install_id":"t","wants":false,"extra":[1,{}],"extra":null})",
        LibraryCellChange{"a", "t", false, std::nullopt});
}

// Elements are checked by position, so a wrong first element is reported whatever follows it.
TEST(ChangeRecords, ArrayFormChecksEachElementInOrder) {
    expect_refused<LibraryCellChange>(R"([1,"t",true,null])",
                                      "invalid type: integer `1`, expected a string");
    expect_refused<LibraryCellChange>(R"(["a","t","true",null])",
                                      R"(invalid type: string "true", expected a boolean)");
    // An element fault is found before the length is judged.
    expect_refused<LibraryCellChange>(R"(["a",2,true,null,"x"])",
                                      "invalid type: integer `2`, expected a string");
}

// For each pair record: the map form, the array form and one refusal. The one-field record's
// length message says "1 element", singular.
TEST(ChangeRecords, EveryPairRecordInBothForms) {
    expect_record(R"({"extension_id":"ext.1","shared":true})", PairShareChange{"ext.1", true});
    expect_record(R"(["ext.1",false])", PairShareChange{"ext.1", false});
    expect_refused<PairShareChange>(
        R"(["ext.1"])", "invalid length 1, expected struct PairShareChange with 2 elements");

    expect_record(R"({"name":"github","copied":true})", PairMcpServerChange{"github", true});
    expect_record(R"(["github",false])", PairMcpServerChange{"github", false});
    expect_refused<PairMcpServerChange>(R"({"name":"github"})", "missing field `copied`");

    expect_record(R"({"skill_id":"s","shared":false})", PairCoworkSkillChange{"s", false});
    expect_record(R"(["s",true])", PairCoworkSkillChange{"s", true});
    expect_refused<PairCoworkSkillChange>(R"({"shared":true})", "missing field `skill_id`");

    expect_record(R"({"project_id":"-home-me-app","shared":true})",
                  PairCodeShareChange{"-home-me-app", true});
    expect_record(R"(["-home-me-app",false])", PairCodeShareChange{"-home-me-app", false});
    expect_refused<PairCodeShareChange>(R"(["p",true,false])",
                                        "invalid length 3, expected fewer elements in array");

    expect_record(R"({"key":"theme","scope":"app","copied":true})",
                  PairPreferenceChange{"theme", "app", true});
    expect_record(R"(["theme","app",false])", PairPreferenceChange{"theme", "app", false});
    expect_refused<PairPreferenceChange>(
        R"(["theme","app"])",
        "invalid length 2, expected struct PairPreferenceChange with 3 elements");
    expect_refused<PairPreferenceChange>(R"({"key":"theme","copied":true})",
                                         "missing field `scope`");

    expect_record(R"({"shared":true})", PairDesktopCodeHistoryChange{true});
    expect_record("[false]", PairDesktopCodeHistoryChange{false});
    expect_refused<PairDesktopCodeHistoryChange>(
        "[]", "invalid length 0, expected struct PairDesktopCodeHistoryChange with 1 element");
    // A bare string is neither a map nor an array, so the refusal names the struct it expected.
    expect_refused<PairDesktopCodeHistoryChange>(
        R"("shared")",
        R"(invalid type: string "shared", expected struct PairDesktopCodeHistoryChange)");
}

// A list decodes each element on its own, so maps and arrays can sit side by side.
TEST(ChangeRecords, AListMayMixBothForms) {
    auto got = decode<std::vector<PairMcpServerChange>>(
        parse(R"([{"name":"github","copied":true},["linear",false]])"));
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, (std::vector<PairMcpServerChange>{{"github", true}, {"linear", false}}));
}

}  // namespace
}  // namespace tandrel::bridge
