/*
 * Sends user feedback as one JSON POST. post_feedback trims Unicode white space from both ends of
 * the message using a small UTF-8 decoder. It rejects what remains if it is under two bytes.
 * Otherwise it posts the feedback_body to the endpoint, using the endpoint's timeout as the total
 * transfer limit.
 */
#include "net/feedback.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "net/http.hpp"
#include "net/service_settings.hpp"

namespace tandrel::net {

namespace {

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Bytes in the sequence a lead byte starts; 0 for a byte that starts none.
std::size_t sequence_length(std::uint8_t lead) {
    // Continuation bytes (10xxxxxx) and bytes 0xF8 and up return 0.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// The code point `s` holds when it is exactly one well-formed sequence.
std::optional<char32_t> decode(std::string_view s) {
    if (s.empty()) return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(s[0]);
    const std::size_t len = sequence_length(lead);
    if (len == 0 || s.size() != len) return std::nullopt;
    // Masks off the length prefix of the lead byte. For example, C2 A0: len 2 keeps 0xC2 & 0x1F =
    // 2, then (2 << 6) | 0x20 = 0xA0.
    char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        const auto next = static_cast<std::uint8_t>(s[i]);
        // Any byte that is not a continuation byte makes the sequence invalid.
        if ((next & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (next & 0x3F);
    }
    return cp;
}

}  // namespace

FeedbackEndpoint product_feedback_endpoint() {
    return FeedbackEndpoint{service_address() + "/v1/feedback", std::chrono::seconds(12)};
}

std::string_view trim_unicode_whitespace(std::string_view s) {
    for (;;) {
        if (s.empty()) return s;
        const std::size_t len =
            std::clamp<std::size_t>(sequence_length(static_cast<std::uint8_t>(s[0])), 1, s.size());
        const auto cp = decode(s.substr(0, len));
        if (!cp || !is_white_space(*cp)) break;
        s.remove_prefix(len);
    }
    for (;;) {
        if (s.empty()) return s;
        std::size_t start = s.size() - 1;
        // Steps back over at most three continuation bytes to the start of the last sequence. For
        // "x C2 A0", start moves from index 2 to 1, decodes U+00A0, and two bytes are removed.
        while (start > 0 && s.size() - start < 4 &&
               (static_cast<std::uint8_t>(s[start]) & 0xC0) == 0x80)
            --start;
        const auto cp = decode(s.substr(start));
        // The first undecodable or non-white code point ends trimming on that side.
        if (!cp || !is_white_space(*cp)) break;
        s.remove_suffix(s.size() - start);
    }
    return s;
}

std::string feedback_body(std::string_view trimmed_message,
                          const std::optional<std::string>& email) {
    // nlohmann::json objects keep keys sorted, so the dump is ordered email, message, source.
    nlohmann::json body = nlohmann::json::object();
    // A missing e-mail is sent as an empty string, not left out.
    body["email"] = email.value_or("");
    body["message"] = std::string(trimmed_message);
    body["source"] = "app";
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Status post_feedback(std::string_view message, const std::optional<std::string>& email,
                     const FeedbackEndpoint& endpoint) {
    const std::string_view trimmed = trim_unicode_whitespace(message);
    // The count is in bytes after trimming: one ASCII character is rejected, but one two-byte
    // character passes.
    if (trimmed.size() < 2) return fail("Please write a message first.");
    TransferLimits limits;
    // Only the total limit is set; stall, cancel and redirects keep the TransferLimits defaults.
    limits.total = endpoint.timeout;
    if (auto sent = post(endpoint.url, feedback_body(trimmed, email), "application/json", limits);
        !sent)
        return fail(fmt::format("Couldn't send — check your connection. ({})", sent.error()));
    return {};
}

}  // namespace tandrel::net
