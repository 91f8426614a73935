/*
 * trim_white_space strips Unicode White_Space from both ends, and collapse_white_space also turns
 * each inner run into one ASCII blank. Invalid and cut sequences count as text.
 */
#include <gtest/gtest.h>

#include "profiles/utf8.hpp"

namespace tandrel::utf8 {
namespace {

TEST(Utf8WhiteSpace, TrimsUnicodeWhiteSpaceAtBothEnds) {
    const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"  a b \n", "a b"},
        {nbsp + "x" + ideographic, "x"},
        {"\t\r\n ", ""},
        {"", ""},
        {"\xFF x \xFF", "\xFF x \xFF"},  // an invalid byte is text, never space
        {" \xE2\x82 ", "\xE2\x82"},
        {"h\xC3\xA9 ", "h\xC3\xA9"},
        {"\xE2\x80\x8B", "\xE2\x80\x8B"},  // zero-width space is not White_Space
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(Utf8WhiteSpace, CollapsesRunsToOneBlank) {
    // The run of tab, newline, blank and a three-byte White_Space character between words becomes
    // one blank.
    EXPECT_EQ(collapse_white_space("  fix\n\tthe \xE2\x80\xA8 bug  "), "fix the bug");
    EXPECT_EQ(collapse_white_space(" \n "), "");
    EXPECT_EQ(collapse_white_space("h\xC3\xA9llo"), "h\xC3\xA9llo");
}

}  // namespace
}  // namespace tandrel::utf8
