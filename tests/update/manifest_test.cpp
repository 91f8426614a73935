/*
 * Checks parse_manifest against JSON texts. It picks the entry for the platform it is given and
 * ignores unknown keys and other platforms. Each fault is reported with one fixed prefix followed
 * by what is wrong. current_platform is checked against the architecture the test is built for.
 */
#include "update/manifest.hpp"

#include <gtest/gtest.h>

#include "support/expected.hpp"

namespace tandrel::update {
namespace {

TEST(ParseManifest, ReadsTheVersionNotesDateAndThisPlatformsPackage) {
    const auto m = parse_manifest(R"({
        "version": "0.12.0-rc.1", "notes": "Faster lists", "pub_date": "2025-05-01T12:00:00Z",
        "platforms": {
            "darwin-aarch64": {"url": "https://x/mac.tar.gz", "signature": "MAC"},
            "linux-x86_64": {"url": "https://x/tandrel", "signature": "U0lH"}
        }, "extra": true})",
                                  "linux-x86_64");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->version_text, "0.12.0-rc.1");
    // The minor number comes from the parsed version: 12 in "0.12.0-rc.1".
    EXPECT_EQ(m->version.minor, 12u);
    EXPECT_EQ(m->notes, "Faster lists");
    EXPECT_EQ(m->pub_date, "2025-05-01T12:00:00Z");
    ASSERT_TRUE(m->package);
    EXPECT_EQ(m->package->url, "https://x/tandrel");
    EXPECT_EQ(m->package->signature, "U0lH");
}

// A null notes or pub_date counts as absent, and an entry for another platform, even an empty one,
// is neither used nor checked.
TEST(ParseManifest, NotesAndDateMayBeMissingOrNullAndAnotherPlatformIsNoPackage) {
    for (const char* text :
         {R"({"version":"1.0.0","platforms":{}})",
          R"({"version":"1.0.0","notes":null,"pub_date":null,"platforms":{"linux-aarch64":{}}})"}) {
        const auto m = parse_manifest(text, "linux-x86_64");
        ASSERT_TRUE(m) << text << ": " << m.error();
        EXPECT_FALSE(m->notes);
        EXPECT_FALSE(m->pub_date);
        EXPECT_FALSE(m->package);
    }
}

TEST(ParseManifest, NamesWhatIsWrong) {
    const std::string prefix = "The update manifest is not valid: ";
    // Each input breaks one rule. A "v" prefix fails the semantic version check, and a null
    // signature is reported as missing.
    const std::pair<const char*, std::string> cases[] = {
        {"[]", "it is not a JSON object"},
        {R"({"platforms":{}})", "\"version\" is missing"},
        {R"({"version":12,"platforms":{}})", "\"version\" is not a string"},
        {R"({"version":"v1.0.0","platforms":{}})", "\"v1.0.0\" is not a semantic version"},
        {R"({"version":"1.0.0","notes":1,"platforms":{}})", "\"notes\" is not a string"},
        {R"({"version":"1.0.0","pub_date":{},"platforms":{}})", "\"pub_date\" is not a string"},
        {R"({"version":"1.0.0"})", "\"platforms\" is not an object"},
        {R"({"version":"1.0.0","platforms":{"linux-x86_64":"x"}})",
         "\"linux-x86_64\" is not an object"},
        {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"S"}}})",
         "\"url\" is missing"},
        {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"u","signature":null}}})",
         "\"signature\" is missing"},
    };
    for (const auto& [text, why] : cases)
        EXPECT_EQ(testing::error_of(parse_manifest(text, "linux-x86_64")), prefix + why) << text;
    // Only the prefix and the line number are pinned; the rest of the message is not checked.
    EXPECT_TRUE(testing::error_of(parse_manifest("{not json", "linux-x86_64"))
                    .starts_with(prefix + "parse error at line 1"));
}

// On any other architecture neither branch is compiled and the test checks nothing.
TEST(CurrentPlatform, IsLinuxAndTheMachine) {
#if defined(__x86_64__)
    EXPECT_EQ(current_platform(), "linux-x86_64");
#elif defined(__aarch64__)
    EXPECT_EQ(current_platform(), "linux-aarch64");
#endif
}

}  // namespace
}  // namespace tandrel::update
