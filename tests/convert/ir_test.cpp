/*
 * Checks the helpers between the two transcript formats: how blocks pushed with a role merge into
 * turns and can be drained before reading ends, how JSON content flattens to text, how argument
 * strings parse with a raw fallback, and where the home folder falls back.
 */
#include "convert/ir.hpp"

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel::convert {
namespace {

using nlohmann::json;

// Only a role change closes a turn: a and r under user, t and b under assistant, then c under user
// give three turns of 2, 2 and 1 blocks.
TEST(TurnAccumulator, MergesRunsOfOneRole) {
    TurnAccumulator acc;
    acc.push("user", Text{"a"});
    acc.push("user", ToolResult{"r", "c1", false});
    acc.push("assistant", Thinking{"t"});
    acc.push("assistant", Text{"b"});
    acc.push("user", Text{"c"});
    const auto turns = acc.finish();
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0].role, "user");
    EXPECT_EQ(turns[0].blocks.size(), 2u);
    EXPECT_EQ(turns[1].role, "assistant");
    EXPECT_EQ(turns[1].blocks.size(), 2u);
    EXPECT_EQ(turns[2].blocks.size(), 1u);

    // An accumulator that received nothing finishes with no turns.
    EXPECT_TRUE(TurnAccumulator().finish().empty());
}

// take_closed returns only turns already ended by a role change, so the open turn stays until
// finish.
TEST(TurnAccumulator, HandsOverClosedTurnsWhileReading) {
    TurnAccumulator acc;
    acc.push("user", Text{"a"});
    EXPECT_TRUE(acc.take_closed().empty());
    acc.push("assistant", Text{"b"});
    const auto closed = acc.take_closed();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].role, "user");
    const auto rest = acc.finish();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].role, "assistant");
}

// Only strings and string text members inside an array count, so a lone object, null or a number
// gives an empty string.
TEST(AsText, FlattensStringsAndTextMembersOfArrays) {
    const json mixed = json::parse(
        R"([{"type":"input_text","text":"a"},{"type":"image"},"b",{"text":"c"},{"text":5},7])");
    EXPECT_EQ(as_text(mixed), "abc");
    EXPECT_EQ(as_text(json("plain")), "plain");
    EXPECT_EQ(as_text(json::parse(R"({"text":"not in an array"})")), "");
    EXPECT_EQ(as_text(nullptr), "");
    EXPECT_EQ(as_text(json(3)), "");
}

// Text that is not JSON is wrapped under a raw key, the empty string included, while any valid
// JSON, even a bare string, comes back parsed.
TEST(TryParseJson, ParsesOrKeepsTheTextAsRaw) {
    EXPECT_EQ(try_parse_json(R"({"cmd":["ls","-l"]})"), json::parse(R"({"cmd":["ls","-l"]})"));
    EXPECT_EQ(try_parse_json("ls -la | grep x"), json({{"raw", "ls -la | grep x"}}));
    EXPECT_EQ(try_parse_json(""), json({{"raw", ""}}));
    EXPECT_EQ(try_parse_json(R"("ls")"), json("ls"));
    // A standard parser's reading of integers too large for 64 bits.
    EXPECT_EQ(try_parse_json(R"({"n":123456789012345678901234567890})"),
              json::parse(R"({"n":123456789012345678901234567890})"));
}

// home follows HOME when it is set and falls back to / when HOME is unset or holds a value it
// rejects.
TEST(Home, FallsBackToRoot) {
    tandrel::testing::TempHome temp;
    EXPECT_EQ(home().native(), temp.path().native());
    temp.set_env("HOME", std::nullopt);
    EXPECT_EQ(home().native(), "/");
    temp.set_env("HOME", "/bad\xFF");
    EXPECT_EQ(home().native(), "/");
}

}  // namespace
}  // namespace tandrel::convert
