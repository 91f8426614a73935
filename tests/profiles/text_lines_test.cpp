/*
 * split_lines cuts text at each line feed and drops one carriage return just before it; a trailing
 * feed yields no empty last line.
 */
#include "profiles/text_lines.hpp"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

TEST(SplitLines, SplitsAtLineFeedsAndDropsTheCarriageReturnBeforeThem) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(split_lines(""), Lines{});
    EXPECT_EQ(split_lines("a\n"), Lines{"a"});
    EXPECT_EQ(split_lines("a\r\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(split_lines("a\n\n b \n"), (Lines{"a", "", " b "}));
    // A carriage return without a following line feed never ends a line and stays in the text.
    EXPECT_EQ(split_lines("a\rb\r"), Lines{"a\rb\r"});
    EXPECT_EQ(split_lines("\n"), Lines{""});
}

}  // namespace
}  // namespace tandrel
