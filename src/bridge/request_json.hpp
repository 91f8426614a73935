#pragma once
// The JSON of a request from the page, read so that nothing the page wrote is
// lost: an object keeps every key it was given, repeated ones included, in the
// order written (the change records refuse a repeated field, which a plain
// JSON tree would silently drop).

#include <string_view>

#include <nlohmann/json.hpp>

#include "profiles/result.hpp"

namespace tandrel::bridge {

using Json = nlohmann::ordered_json;

// Parses `text`; an object's repeated keys are all kept. Fails with the
// parser's own description of the first fault.
Result<Json> parse_request_json(std::string_view text);

// The value of the last occurrence of `key` in `object` (later keys win, as
// they do in a JSON map); null when `object` is not an object or lacks the key.
const Json* find_last(const Json& object, std::string_view key);

}  // namespace tandrel::bridge
