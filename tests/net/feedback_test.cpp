/*
 * Tests post_feedback against a local HttpPeer that records each request. The message is trimmed
 * of Unicode white space and must keep at least two bytes, and the email is sent as given or as
 * empty text. The body is compact JSON of email, message and source. Statuses below 400 succeed,
 * and status or transfer failures come back as one fixed prefix with the transfer's own message in
 * parentheses.
 */
#include "net/feedback.hpp"

#include <gtest/gtest.h>

#include <set>

#include "support/expected.hpp"
#include "support/http_peer.hpp"
#include "support/temp_home.hpp"

namespace tandrel::net {
namespace {

using testing::HttpPeer;
using testing::TempHome;

// Shared start of every transfer failure; the detail and a closing parenthesis follow it.
constexpr const char* kNetworkFailure = "Couldn't send — check your connection. (";

class FeedbackTest : public ::testing::Test {
  protected:
    TempHome home;
    // Declared after home, so it is built after the home and destroyed before it.
    HttpPeer peer{home / "peer"};

    // Points at the peer's feedback route; tests shorten the timeout so failures come quickly.
    FeedbackEndpoint endpoint(std::chrono::milliseconds timeout = std::chrono::seconds(12)) {
        return {peer.url("/v1/feedback"), timeout};
    }
};

TEST(FeedbackProduct, PostsToTheServiceWithTwelveSeconds) {
    const auto e = product_feedback_endpoint();
    EXPECT_TRUE(e.url.ends_with("/v1/feedback"));
    // However the service address ends, joining the path must not double the slash.
    EXPECT_FALSE(e.url.ends_with("//v1/feedback"));
    EXPECT_EQ(e.timeout, std::chrono::seconds(12));
}

TEST(FeedbackTrim, RemovesUnicodeWhiteSpaceOnly) {
    // Non-ASCII white space is removed at both ends, a zero-width character is kept, and inner
    // runs are never touched.
    const std::pair<std::string, std::string> cases[] = {
        {"  hello  ", "hello"},
        {"\t\n\r\v\f x \n", "x"},
        {"\u00a0\u2003\u3000ab\u2029\u0085", "ab"},
        {"\u200b x", "\u200b x"},  // zero-width space is not white space
        {"a  b", "a  b"},
        {" \u00e9 ", "\u00e9"},
        {"   ", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trim_unicode_whitespace(in), out) << in;
}

TEST_F(FeedbackTest, SendsTheExactBodyWithOneHeaderOfItsOwn) {
    peer.route("/v1/feedback", HttpPeer::Route::answer(200));
    // The message is trimmed and JSON-escaped with its accent left raw, while the email is sent
    // untrimmed.
    ASSERT_TRUE(post_feedback("  Héllo \"there\"\n\ttab\u2003 ", " me@example.com ", endpoint()));

    const auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path, "/v1/feedback");
    EXPECT_EQ(reqs[0].body,
              "{\"email\":\" me@example.com \",\"message\":\"Héllo \\\"there\\\"\\n\\ttab\","
              "\"source\":\"app\"}");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    // Apart from Content-Type, the client adds no header of its own beyond these four.
    for (const auto& [name, value] : reqs[0].headers) {
        static const std::set<std::string> allowed = {"Host", "Accept", "Content-Length",
                                                      "Content-Type"};
        EXPECT_TRUE(allowed.contains(name)) << name << ": " << value;
    }
}

TEST_F(FeedbackTest, WithoutEmailSendsEmptyText) {
    peer.route("/v1/feedback", HttpPeer::Route::answer(204));
    ASSERT_TRUE(post_feedback("ok", std::nullopt, endpoint()));
    ASSERT_TRUE(post_feedback("ok", "", endpoint()));
    const auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    // An absent and an empty email give the same body, and a 204 with no content is success.
    for (const auto& r : reqs) EXPECT_EQ(r.body, R"({"email":"","message":"ok","source":"app"})");
}

TEST_F(FeedbackTest, StatusBelow400IsSuccessAndAnyOtherAFailure) {
    const std::pair<int, std::string> cases[] = {
        {200, ""},
        {201, ""},
        {302, ""},  // below 400, and not followed
        {399, ""},
        {400, "Couldn't send — check your connection. (The requested URL returned error: 400)"},
        {404, "Couldn't send — check your connection. (The requested URL returned error: 404)"},
        {500, "Couldn't send — check your connection. (The requested URL returned error: 500)"},
        {503, "Couldn't send — check your connection. (The requested URL returned error: 503)"},
    };
    for (const auto& [status, error] : cases) {
        // Each answer carries a body and a Location header, so a client that followed redirects
        // would show up as an extra request.
        peer.route("/v1/feedback",
                   HttpPeer::Route::answer(status, "answer").header("Location", "/elsewhere"));
        const auto sent = post_feedback("a message", std::nullopt, endpoint());
        if (error.empty())
            EXPECT_TRUE(sent) << status << ": " << sent.error();
        else
            EXPECT_EQ(testing::error_of(sent), error) << status;
    }
    // Every attempt went to the feedback path, the redirect included.
    for (const auto& r : peer.requests()) EXPECT_EQ(r.path, "/v1/feedback");
    // One request per case shows there are no retries and that the 302 was never followed to
    // /elsewhere.
    EXPECT_EQ(peer.requests().size(), std::size(cases));
}

TEST_F(FeedbackTest, AServiceThatHangsPastTheTimeOutFails) {
    // The peer holds the answer far past the 300 ms limit given below.
    peer.route("/v1/feedback", HttpPeer::Route::answer(200).hang(30));
    const auto sent =
        post_feedback("a message", std::nullopt, endpoint(std::chrono::milliseconds(300)));
    ASSERT_FALSE(sent);
    std::string start(kNetworkFailure);
    start += "Operation timed out after ";
    EXPECT_TRUE(sent.error().starts_with(start)) << sent.error();
    EXPECT_TRUE(sent.error().ends_with(")"));
}

TEST_F(FeedbackTest, AnUnreachableServiceFails) {
    // Nothing is expected to listen on port 1 of loopback, so the connection is refused.
    const auto sent = post_feedback("a message", std::nullopt,
                                    {"http://127.0.0.1:1/v1/feedback", std::chrono::seconds(5)});
    ASSERT_FALSE(sent);
    EXPECT_TRUE(sent.error().starts_with(kNetworkFailure)) << sent.error();
    EXPECT_NE(sent.error().find("Couldn't connect to server"), std::string::npos) << sent.error();
}

TEST_F(FeedbackTest, AMessageShorterThanTwoBytesIsNotSent) {
    peer.route("/v1/feedback", HttpPeer::Route::answer(200));
    // Each trims to fewer than two bytes: " a " and the padded x leave one byte, the rest nothing.
    for (const char* message : {"", "   ", " a ", "\u00a0x\u3000", "\n"})
        EXPECT_EQ(testing::error_of(post_feedback(message, "e@x", endpoint())),
                  "Please write a message first.")
            << message;
    // The length check happens before any request is made.
    EXPECT_TRUE(peer.requests().empty());

    // One two-byte character passes the byte test.
    ASSERT_TRUE(post_feedback(" \u00e9 ", std::nullopt, endpoint()));
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].body,
              "{\"email\":\"\",\"message\":\"\u00e9\",\"source\":\"app\"}");
}

}  // namespace
}  // namespace tandrel::net
