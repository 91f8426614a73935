#pragma once
// The feedback exchange with the maker's service: one JSON POST.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "profiles/result.hpp"

namespace tandrel::net {

struct FeedbackEndpoint {
    std::string url;
    std::chrono::milliseconds timeout{12000};
};

// The service address followed by "/v1/feedback", with the 12-second limit.
FeedbackEndpoint product_feedback_endpoint();

// `message` without leading and trailing Unicode white space.
std::string_view trim_unicode_whitespace(std::string_view message);

// The request body: compact JSON, keys sorted ("email", "message", "source").
std::string feedback_body(std::string_view trimmed_message,
                          const std::optional<std::string>& email);

// Posts the trimmed message and the e-mail exactly as given ("" for none).
// Fails with "Please write a message first." when fewer than 2 bytes remain
// (nothing is sent), and with "Couldn't send — check your connection. ({})"
// when no response below status 400 arrives within the endpoint's time-out.
Status post_feedback(std::string_view message, const std::optional<std::string>& email,
                     const FeedbackEndpoint& endpoint = product_feedback_endpoint());

}  // namespace tandrel::net
