/*
 * Reads typed members from parsed JSON records. A record that is not an object, a missing key, or
 * a member of the wrong type all give none.
 */
#include "profiles/json_fields.hpp"

#include <limits>

namespace tandrel {

std::optional<std::string> text_member(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> i64_member(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    // An unsigned number above the int64 maximum, such as 2^63, gives none rather than wrapping to
    // a negative value.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

}  // namespace tandrel
