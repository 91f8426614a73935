/*
 * Checks the component-based path model: equality, name and parent, extension and stem, join,
 * prefix tests and normalization all treat doubled slashes, trailing slashes and inner or trailing
 * . components as no-ops, but never resolve .. or fold case. Its handling of a trailing dot
 * differs from std::filesystem, which matters wherever a path is checked by its name.
 */
#include "profiles/path.hpp"

#include <gtest/gtest.h>

namespace tandrel::paths {
namespace {

// A leading . is kept while inner and trailing ones are dropped, so "./a" differs from "a";
// relative never equals absolute, and .. is compared as a real component.
TEST(PathModel, EqualityIgnoresRepeatedTrailingAndInnerDots) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"/a/b", "/a/b/", true},      {"/a/b", "/a//b", true},     {"/a/b", "/a/./b", true},
        {"/a/b", "/a/b/.", true},     {"/a/b", "/A/b", false},     {"/a/b", "/a/b/..", false},
        {"a/b", "/a/b", false},       {"./a", "a", false},         {"", "", true},
        {"/", "//", true},            {"/a/b", "/a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

// Name and parent come from the path with trailing slashes and dots dropped: "/h/x/.." has no name
// but parent "/h/x", the root and the empty path have neither, and a bare name has an empty
// parent.
TEST(PathModel, NameAndParentOfDotAndSlashEndings) {
    struct Case {
        const char* path;
        std::optional<std::string> name;
        std::optional<std::string> parent;
    };
    const Case cases[] = {
        {"/h/.claude/.", ".claude", "/h"},
        {"/h/.claude/", ".claude", "/h"},
        {"/h/.claude", ".claude", "/h"},
        {"/h//.claude//", ".claude", "/h"},
        {"/h/x/..", std::nullopt, "/h/x"},
        {"/", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"b", "b", ""},
        {"/a", "a", "/"},
        {".", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name(c.path), c.name) << c.path;
        const auto p = parent(c.path);
        EXPECT_EQ(p ? std::optional<std::string>(p->native()) : std::nullopt, c.parent) << c.path;
    }
}

// std::filesystem says the name of "/h/.claude/." is "." and its parent is
// "/h/.claude"; a check written that way lets the folder itself through.
TEST(PathModel, DotSuffixCannotSlipPastANameCheck) {
    const Path sneaky = "/h/.claude/.";
    EXPECT_EQ(std::filesystem::path(sneaky).filename(), ".");
    EXPECT_TRUE(equal(*parent(sneaky), "/h"));
    EXPECT_EQ(*name(sneaky), ".claude");
    EXPECT_TRUE(equal(sneaky, "/h/.claude"));
    EXPECT_FALSE(starts_with("/h", sneaky));
    EXPECT_TRUE(starts_with(sneaky, "/h/.claude/"));
}

// Only the last dot counts; a leading dot alone marks a hidden name rather than an extension, and
// a trailing dot gives an empty one.
TEST(PathModel, ExtensionAndStem) {
    EXPECT_EQ(extension("/a/b.JSON"), "JSON");
    EXPECT_EQ(extension("/a/.bashrc"), std::nullopt);
    EXPECT_EQ(extension("/a/b"), std::nullopt);
    EXPECT_EQ(extension("/a/b.tar.gz"), "gz");
    EXPECT_EQ(extension("/a/b."), "");
    EXPECT_EQ(stem("/a/b.tar.gz"), "b.tar");
    EXPECT_EQ(stem("/a/.bashrc"), ".bashrc");
}

// An absolute second part replaces the first; an empty second part leaves a trailing slash.
TEST(PathModel, Join) {
    EXPECT_EQ(join("/a", "b").native(), "/a/b");
    EXPECT_EQ(join("/a/", "b").native(), "/a/b");
    EXPECT_EQ(join("/a", "/x").native(), "/x");
    EXPECT_EQ(join("/a", "").native(), "/a/");
    EXPECT_EQ(join("", "b").native(), "b");
}

// Prefixes match whole components, so .claude-evil lies outside .claude; strip_prefix normalizes
// the remainder, gives empty for equal paths and nothing for an unrelated one.
TEST(PathModel, PrefixesCompareWholeComponents) {
    EXPECT_TRUE(starts_with("/h/.claude/x", "/h/.claude"));
    EXPECT_FALSE(starts_with("/h/.claude-evil/x", "/h/.claude"));
    EXPECT_EQ(strip_prefix("/h//a/./b/", "/h")->native(), "a/b");
    EXPECT_EQ(strip_prefix("/h", "/h")->native(), "");
    EXPECT_FALSE(strip_prefix("/g/a", "/h"));
}

// normalize keeps a leading ./ as equality does; display replaces a byte that cannot be shown as
// text with a printable sequence.
TEST(PathModel, NormalizeAndDisplay) {
    EXPECT_EQ(normalize("/a//b/./c/.").native(), "/a/b/c");
    EXPECT_EQ(normalize("./a/").native(), "./a");
    EXPECT_EQ(display(Path(std::string("/a/\xff" "b"))), "/a/\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace tandrel::paths
