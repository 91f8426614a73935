#pragma once
// Fields of JSON records: the typed members of the records the outside
// programs write (a member of another JSON type counts as absent), and the
// optional fields of the records the commands return.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tandrel {

// A string member.
std::optional<std::string> text_member(const nlohmann::json& record, std::string_view key);

// An integer member that fits a signed 64-bit value (a fraction, or an
// unsigned value above that range, is absent).
std::optional<std::int64_t> i64_member(const nlohmann::json& record, std::string_view key);

// The value, or null when there is none.
template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace tandrel
