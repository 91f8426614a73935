#pragma once
// The one HTTP client of the application (libcurl): a JSON POST for feedback
// and GETs for the updater. Only http and https are spoken, also after a
// redirect; a response status of 400 or above is always a failure. Errors are
// the client's own description of what went wrong ("Couldn't connect to
// server", "The requested URL returned error: 500"); callers frame them.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "profiles/result.hpp"

namespace tandrel::net {

struct TransferLimits {
    // The whole exchange; zero for no limit.
    std::chrono::milliseconds total{0};
    // Ends a transfer that moved no byte for this long; zero for no limit.
    std::chrono::seconds stall{0};
    bool follow_redirects = false;
    // Set from another thread to abandon the transfer.
    const std::atomic<bool>* cancel = nullptr;
};

// One POST of `body` with "Content-Type: `content_type`" as the only header of
// our own. Success when a response arrives with a status below 400; nothing of
// the response is kept.
Status post(const std::string& url, std::string_view body, std::string_view content_type,
            const TransferLimits& limits);

struct BodySink {
    // Once, before the first chunk (or at the end for an empty body), with
    // the announced length when the response gave one.
    std::function<void(std::optional<std::uint64_t> length)> on_start;
    // Each chunk as it arrives.
    std::function<void(std::string_view chunk)> on_chunk;
};

// One GET; the body of a successful response comes back whole.
Result<std::string> get(const std::string& url, const TransferLimits& limits,
                        const BodySink* sink = nullptr);

}  // namespace tandrel::net
