/*
 * Checks that parse_version accepts exactly the strings the semantic versioning grammar allows and
 * splits a match into numeric major, minor and patch, dot-separated prerelease identifiers and raw
 * build text. compare is then checked against the standard precedence order.
 */
#include "update/semver.hpp"

#include <gtest/gtest.h>

namespace tandrel::update {
namespace {

TEST(ParseVersion, AcceptsSemanticVersionsOnly) {
    // The two long majors differ by one, so the accepted one and the rejected one in the next list
    // mark where a numeric component overflows.
    for (const char* text :
         {"0.11.0", "10.20.30", "1.2.3-alpha.1+build.5", "1.0.0-0.3.7", "1.0.0-x.7.z.92",
          "1.0.0+20130313144700", "1.0.0-alpha+001", "1.0.0-x-y-z.--", "18446744073709551615.0.0"})
        EXPECT_TRUE(parse_version(text)) << text;
    // The rejected strings cover leading zeros in numeric parts or numeric prerelease identifiers,
    // empty identifiers, trailing separators, characters outside the identifier set, a prefix or
    // surrounding whitespace, and too few or too many core parts.
    for (const char* text :
         {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3", " 1.2.3", "1.2.3 ",
          "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3+a..b", "1.2.3-a_b", "1.-2.3",
          "18446744073709551616.0.0", "1.2.x"})
        EXPECT_FALSE(parse_version(text)) << text;

    // The prerelease is split at its dots, while the build is kept whole as "linux.7".
    const auto v = parse_version("1.2.3-rc.1+linux.7");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 2u);
    EXPECT_EQ(v->patch, 3u);
    EXPECT_EQ(v->prerelease, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(v->build, "linux.7");
}

TEST(CompareVersion, FollowsSemverPrecedence) {
    // Each strictly below the next.
    const char* ascending[] = {"0.9.9",      "0.10.0",       "0.11.0-rc.1",   "0.11.0",
                               "0.11.1",     "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                               "1.0.0",      "2.0.0",        "10.0.0"};
    // Only neighbours are compared, and in both directions, so a compare that is not antisymmetric
    // also fails.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const auto a = parse_version(ascending[i]), b = parse_version(ascending[i + 1]);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(compare(*a, *b), std::strong_ordering::less)
            << ascending[i] << " < " << ascending[i + 1];
        EXPECT_EQ(compare(*b, *a), std::strong_ordering::greater) << ascending[i + 1];
    }
    // Build metadata plays no part in precedence, so these two versions are equal.
    EXPECT_EQ(compare(*parse_version("1.0.0+a"), *parse_version("1.0.0+b")),
              std::strong_ordering::equal);
    EXPECT_EQ(compare(*parse_version("1.0.0-1"), *parse_version("1.0.0-a")),
              std::strong_ordering::less);  // numeric identifiers sort first
}

}  // namespace
}  // namespace tandrel::update
