#pragma once
// Typed members of the JSON records the outside programs write: a member of
// another JSON type counts as absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "profiles/path.hpp"

namespace tandrel::sessions {

// A string member.
std::optional<std::string> text_member(const nlohmann::json& record, std::string_view key);

// An integer member that fits a signed 64-bit value (a fraction, or an
// unsigned value above that range, is absent).
std::optional<std::int64_t> i64_member(const nlohmann::json& record, std::string_view key);

// The file's modification time in whole milliseconds since the epoch, links
// followed; 0 when it cannot be read or lies before the epoch.
std::int64_t modified_ms(const paths::Path& p);

// The file's text parsed as JSON; none when it cannot be read, is not UTF-8
// or is not one JSON value.
std::optional<nlohmann::json> read_json_record(const paths::Path& p);

}  // namespace tandrel::sessions
