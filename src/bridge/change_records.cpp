/*
 * Decodes the change records the page sends as command arguments. Each Decoder specialization
 * lists its record's fields as key and member pointer, in declaration order, and hands them to
 * decode_record. That function accepts an array holding the values by position or an object
 * holding them by key, and decodes each value with the Decoder of the member's type. In an object,
 * optional members may be left out; all others are required.
 */
#include "bridge/change_records.hpp"

#include <tuple>

#include <fmt/format.h>

namespace tandrel::bridge {
namespace {

// Pairing a key with a pointer-to-member lets one generic function write the members of any
// record.
template <class Record, class T>
struct Field {
    std::string_view key;
    T Record::*member;
};

// The final check uses this to tell which members an object may leave out.
template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

// Decodes one record in map or array form; `fields` in declaration order.
template <class Record, class... T>
Result<Record> decode_record(const Json& value, std::string_view name,
                             const Field<Record, T>&... fields) {
    constexpr std::size_t count = sizeof...(T);
    // The record is value-initialized, so an optional member that is never given stays empty.
    Record record{};

    if (value.is_array()) {
        std::size_t index = 0;
        std::string error;
        // Values are consumed in field order, and the && fold stops at the first failure, keeping
        // its error text.
        auto take = [&](const auto& field) {
            using V = std::remove_cvref_t<decltype(record.*field.member)>;
            // For example, LibraryCellChange from ["a","b"] fails at the third field with "invalid
            // length 2, expected struct LibraryCellChange with 4 elements".
            if (index >= value.size()) {
                error = fmt::format("invalid length {}, expected struct {} with {} element{}",
                                    index, name, count, count == 1 ? "" : "s");
                return false;
            }
            auto decoded = Decoder<V>::decode(value[index++]);
            if (!decoded) {
                error = std::move(decoded).error();
                return false;
            }
            record.*field.member = std::move(*decoded);
            return true;
        };
        if (!(take(fields) && ...)) return fail(std::move(error));
        // Extra elements are rejected only after every field has decoded; a 5-element array for
        // LibraryCellChange gives "invalid length 5, expected fewer elements in array".
        if (value.size() > count)
            return fail(
                fmt::format("invalid length {}, expected fewer elements in array", value.size()));
        return record;
    }

    if (value.is_object()) {
        // Indexed by field position; it records which fields were matched, for the duplicate check
        // and the final missing check.
        bool seen[count] = {};
        for (const auto& [key, member_value] : value.get_ref<const Json::object_t&>()) {
            std::size_t index = 0;
            std::string error;
            bool failed = false;
            // Returns true once this field claims the key, even when decoding fails, so the ||
            // fold stops offering the key to later fields; index tracks the field's position.
            auto offer = [&](const auto& field) {
                using V = std::remove_cvref_t<decltype(record.*field.member)>;
                const std::size_t at = index++;
                if (field.key != key) return false;
                // A second key that matches an already filled field is rejected instead of
                // overwriting it.
                if (seen[at]) {
                    error = fmt::format("duplicate field `{}`", field.key);
                    failed = true;
                    return true;
                }
                seen[at] = true;
                auto decoded = Decoder<V>::decode(member_value);
                if (!decoded) {
                    error = std::move(decoded).error();
                    failed = true;
                    return true;
                }
                record.*field.member = std::move(*decoded);
                return true;
            };
            (offer(fields) || ...);  // a key that names no field is ignored
            // The first key that fails ends decoding with that key's error.
            if (failed) return fail(std::move(error));
        }
        std::size_t index = 0;
        std::string missing;
        auto check = [&](const auto& field) {
            using V = std::remove_cvref_t<decltype(record.*field.member)>;
            // A field passes if it was seen or is optional. For example, {"row_id":"x"} as a
            // LibraryCellChange gives "missing field `target_install_id`".
            if (seen[index++] || is_optional<V>) return true;
            missing = fmt::format("missing field `{}`", field.key);
            return false;
        };
        if (!(check(fields) && ...)) return fail(std::move(missing));
        return record;
    }

    // A string, number, bool or null is rejected, with "struct" and the record's name as the
    // expected type.
    return fail(invalid_type(value, fmt::format("struct {}", name)));
}

}  // namespace

Result<LibraryCellChange> Decoder<LibraryCellChange>::decode(const Json& value) {
    using R = LibraryCellChange;
    // The field order here fixes the array positions: row_id, target_install_id, wants, then
    // source_install_id. In array form the optional member still needs its own element.
    return decode_record(
        value, "LibraryCellChange", Field<R, std::string>{"row_id", &R::row_id},
        Field<R, std::string>{"target_install_id", &R::target_install_id},
        Field<R, bool>{"wants", &R::wants},
        Field<R, std::optional<std::string>>{"source_install_id", &R::source_install_id});
}

Result<PairShareChange> Decoder<PairShareChange>::decode(const Json& value) {
    using R = PairShareChange;
    return decode_record(value, "PairShareChange",
                         Field<R, std::string>{"extension_id", &R::extension_id},
                         Field<R, bool>{"shared", &R::shared});
}

Result<PairMcpServerChange> Decoder<PairMcpServerChange>::decode(const Json& value) {
    using R = PairMcpServerChange;
    return decode_record(value, "PairMcpServerChange", Field<R, std::string>{"name", &R::name},
                         Field<R, bool>{"copied", &R::copied});
}

Result<PairCoworkSkillChange> Decoder<PairCoworkSkillChange>::decode(const Json& value) {
    using R = PairCoworkSkillChange;
    return decode_record(value, "PairCoworkSkillChange",
                         Field<R, std::string>{"skill_id", &R::skill_id},
                         Field<R, bool>{"shared", &R::shared});
}

Result<PairCodeShareChange> Decoder<PairCodeShareChange>::decode(const Json& value) {
    using R = PairCodeShareChange;
    return decode_record(value, "PairCodeShareChange",
                         Field<R, std::string>{"project_id", &R::project_id},
                         Field<R, bool>{"shared", &R::shared});
}

Result<PairPreferenceChange> Decoder<PairPreferenceChange>::decode(const Json& value) {
    using R = PairPreferenceChange;
    return decode_record(value, "PairPreferenceChange", Field<R, std::string>{"key", &R::key},
                         Field<R, std::string>{"scope", &R::scope},
                         Field<R, bool>{"copied", &R::copied});
}

Result<PairDesktopCodeHistoryChange> Decoder<PairDesktopCodeHistoryChange>::decode(
    const Json& value) {
    using R = PairDesktopCodeHistoryChange;
    // With one field, the array form must have exactly one element, such as [true].
    return decode_record(value, "PairDesktopCodeHistoryChange",
                         Field<R, bool>{"shared", &R::shared});
}

}  // namespace tandrel::bridge
