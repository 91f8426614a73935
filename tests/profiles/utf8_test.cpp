/*
 * Tests the UTF-8 helpers. is_valid and lossy agree on which inputs are broken, and lossy replaces
 * bad bytes with the replacement character. prefix_code_points and count_code_points count code
 * points, not bytes.
 */
#include "profiles/utf8.hpp"

#include <gtest/gtest.h>

namespace tandrel::utf8 {
namespace {

TEST(Utf8, ValidityAndLossyRepair) {
    struct Case {
        std::string in;
        bool valid;
        std::string lossy;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // A cut sequence whose bytes could still start a valid one is replaced once, while a surrogate
    // or overlong form gets one replacement per byte.
    const Case cases[] = {
        {"plain", true, "plain"},
        {"h\xC3\xA9", true, "h\xC3\xA9"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        {"a\xFF" "b", false, "a" + fffd + "b"},
        {"\xC3", false, fffd},                       // cut sequence
        {"\xE2\x82", false, fffd},                   // maximal subpart is one replacement
        {"\xED\xA0\x80", false, fffd + fffd + fffd},  // surrogate: each byte replaced
        {"\xC0\xAF", false, fffd + fffd},             // overlong
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid(c.in), c.valid) << c.in;
        EXPECT_EQ(lossy(c.in), c.lossy) << c.in;
    }
}

TEST(Utf8, PrefixNeverCutsASequence) {
    const std::string text = "h\xC3\xA9llo\xF0\x9F\x98\x80!";
    // The text has seven code points, one of them two bytes long and one four bytes long. Taking 2
    // keeps 3 bytes, taking 6 stops after the four-byte sequence, and a count beyond the end
    // returns the whole text.
    EXPECT_EQ(prefix_code_points(text, 2), "h\xC3\xA9");
    EXPECT_EQ(prefix_code_points(text, 6), "h\xC3\xA9llo\xF0\x9F\x98\x80");
    EXPECT_EQ(prefix_code_points(text, 100), text);
    EXPECT_EQ(count_code_points(text), 7u);
}

}  // namespace
}  // namespace tandrel::utf8
