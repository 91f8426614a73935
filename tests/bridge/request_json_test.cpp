/*
 * Checks parse_request_json, which keeps duplicate object keys in their written order, and
 * find_last, which picks the last value for a key.
 */
#include "bridge/request_json.hpp"

#include <gtest/gtest.h>

namespace tandrel::bridge {
namespace {

TEST(RequestJson, KeepsEveryKeyInTheOrderWritten) {
    auto parsed = parse_request_json(R"({"b":1,"a":{"x":[1,{"y":2,"y":3}]},"b":2})");
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->dump(), R"({"b":1,"a":{"x":[1,{"y":2,"y":3}]},"b":2})");
    // With b written twice, find_last returns the later value, 2; a missing key or a non-object
    // gives nullptr.
    ASSERT_NE(find_last(*parsed, "b"), nullptr);
    EXPECT_EQ(*find_last(*parsed, "b"), 2);
    EXPECT_EQ(find_last(*parsed, "c"), nullptr);
    EXPECT_EQ(find_last(Json::array({1}), "b"), nullptr);
}

TEST(RequestJson, ScalarsAndNesting) {
    auto parsed = parse_request_json(R"([null,true,-1,1,1.5,"s",[],{}])");
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->dump(), R"([null,true,-1,1,1.5,"s",[],{}])");
    // -1 is kept as a signed integer, 1 as unsigned and 1.5 as a float.
    EXPECT_TRUE((*parsed)[2].is_number_integer());
    EXPECT_TRUE((*parsed)[3].is_number_unsigned());
    EXPECT_TRUE((*parsed)[4].is_number_float());
    auto scalar = parse_request_json(" \"only\" ");
    ASSERT_TRUE(scalar.has_value());
    EXPECT_EQ(*scalar, "only");
}

TEST(RequestJson, RefusesWhatIsNotJson) {
    // Empty text, a truncated value, a trailing comma, single quotes, two values in a row and a
    // partial literal all fail with a parse error message.
    for (const char* text : {"", "{", R"({"a":})", "[1,]", "{'a':1}", "1 2", "nul"}) {
        auto parsed = parse_request_json(text);
        ASSERT_FALSE(parsed.has_value()) << text;
        EXPECT_NE(parsed.error().find("parse error"), std::string::npos) << parsed.error();
    }
}

}  // namespace
}  // namespace tandrel::bridge
