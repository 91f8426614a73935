#pragma once
// Compact JSON written straight into a buffer, byte for byte what
// nlohmann::json::dump() gives with the replace error handler: object keys in
// sorted order (as nlohmann::json keeps them), non-ASCII as it is, control
// characters escaped, invalid UTF-8 replaced by U+FFFD. Session files reach
// hundreds of megabytes, so records are written field by field instead of
// being built as JSON values first.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tandrel::convert {

// Appends `text` as a quoted JSON string.
void append_json_string(std::string& out, std::string_view text);

// Appends the compact form of `value`.
void append_json(std::string& out, const nlohmann::json& value);

// The compact form of `value`.
std::string compact_json(const nlohmann::json& value);

}  // namespace tandrel::convert
