#include "profiles/profile_names.hpp"

#include <gtest/gtest.h>

#include "profiles/unicode_text.hpp"

namespace tandrel::profiles {
namespace {

TEST(SanitizeProfileName, KeepsAsciiLettersAndDigitsWithSingleHyphens) {
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"  My Work_Profile!! ", "my-work-profile"},
        {"Café Ünïcode", "caf-n-code"},
        {"---", ""},
        {"!!!", ""},
        {"", ""},
        {"\u212Aey", "key"},                     // Kelvin sign lower-cases to ASCII k
        {"\u0130stanbul", "i-stanbul"},          // i followed by a combining dot
        {"\u3000\u00A0Team 2\u2029", "team-2"},  // Unicode white space trimmed
        {"a\u00DF\u00DFb", "a-b"},               // a run of non-ASCII is one hyphen
        {"-_Dev--Box_-", "dev-box"},
        {"WORK", "work"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_profile_name(c.typed), c.name) << c.typed;
}

TEST(TitleCase, UpperCasesShortNamesWholeAndCapitalisesPieces) {
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"work", "WORK"},
        {"dev", "DEV"},
        {"", ""},
        {"ab-c", "AB-C"},
        {"a-b", "A-B"},
        {"x-y-z", "X Y Z"},
        {"team-2", "Team 2"},
        {"my-team", "My Team"},
        {"alpha", "Alpha"},
        {"ab-cd", "Ab Cd"},
        {"my--team-", "My Team"},
        {"My Work", "My Work"},          // not sanitised: only "-" splits
        {"stra\u00DFe", "Stra\u00DFe"},  // only the first character changes
    };
    for (const auto& c : cases) EXPECT_EQ(title_case(c.name), c.title) << c.name;
    // Full upper-casing: one character may become several.
    EXPECT_EQ(title_case("\u00DF"), "SS");  // 2 bytes: whole text
    EXPECT_EQ(title_case("\u00DFtadt-\u01C6x"), "SStadt \u01C4x");
}

TEST(UnicodeText, TrimsWhiteSpaceAndUpperCases) {
    EXPECT_EQ(unicode::trim("\u2003 a b\t\u0085"), "a b");
    EXPECT_EQ(unicode::trim_start("\n x "), "x ");
    EXPECT_EQ(unicode::trim_end(" x \r\n"), " x");
    EXPECT_EQ(unicode::trim("\u200B"), "\u200B");  // zero-width space is no white space
    EXPECT_EQ(unicode::find_white_space("12\u00A0x"), 2u);
    EXPECT_EQ(unicode::to_upper("a\u00E9\uFB00z\xFF"), "A\u00C9FFZ\xFF");
}

}  // namespace
}  // namespace tandrel::profiles
