#pragma once
// The one clock of the application and its UTC formatting.

#include <cstdint>
#include <string>
#include <string_view>

namespace tandrel {

// Whole milliseconds since the Unix epoch, sub-millisecond parts dropped.
std::int64_t now_unix_millis();

// strftime patterns on the UTC time of `unix_millis`, plus "%3f" for the
// three digits of milliseconds (and "%6f", "%9f" zero-padded below them).
std::string format_utc(std::int64_t unix_millis, std::string_view pattern);

// "{}s ago", "{}m ago", "{}h ago", "{}d ago" or "{}mo ago" (30-day months).
std::string humanize_ago(std::int64_t unix_millis);
std::string humanize_ago(std::int64_t unix_millis, std::int64_t now_millis);

}  // namespace tandrel
