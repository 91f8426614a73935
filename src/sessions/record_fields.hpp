#pragma once
// Reading the records the outside programs write. Their typed members
// (`text_member`, `i64_member`) are the shared ones of profiles/json_fields.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "profiles/json_fields.hpp"
#include "profiles/path.hpp"

namespace tandrel::sessions {

// The file's modification time in whole milliseconds since the epoch, links
// followed; 0 when it cannot be read or lies before the epoch.
std::int64_t modified_ms(const paths::Path& p);

// The file's text parsed as JSON; none when it cannot be read, is not UTF-8
// or is not one JSON value.
std::optional<nlohmann::json> read_json_record(const paths::Path& p);

}  // namespace tandrel::sessions
