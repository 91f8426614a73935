#pragma once
// Decoding of command arguments from the page's JSON, with the JSON reader's
// own wording on refusal ("invalid type: integer `5`, expected a string").
//
// Decoder<T>::decode(value) gives the value as T or the reader's message. The
// types a command parameter may have: std::string, bool,
// std::optional<std::string> (null gives none), std::vector of any of these
// or of a change record, and the change records (change_records.hpp).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/request_json.hpp"
#include "profiles/result.hpp"

namespace tandrel::bridge {

// How the reader names a value it did not expect: "integer `5`",
// "string \"x\"", "boolean `true`", "null", "sequence", "map", ...
std::string unexpected_value(const Json& value);

// "invalid type: {unexpected_value}, expected {expected}".
std::string invalid_type(const Json& value, std::string_view expected);

template <class T>
struct Decoder;  // defined for each type a command parameter may have

template <class T>
Result<T> decode(const Json& value) {
    return Decoder<T>::decode(value);
}

template <>
struct Decoder<std::string> {
    static Result<std::string> decode(const Json& value);
};

template <>
struct Decoder<bool> {
    static Result<bool> decode(const Json& value);
};

// Only for a value that is present: a missing key is the caller's matter.
template <>
struct Decoder<std::optional<std::string>> {
    static Result<std::optional<std::string>> decode(const Json& value);
};

template <class T>
struct Decoder<std::vector<T>> {
    static Result<std::vector<T>> decode(const Json& value) {
        if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
        std::vector<T> out;
        out.reserve(value.size());
        for (const Json& element : value) {
            auto decoded = Decoder<T>::decode(element);
            if (!decoded) return fail(std::move(decoded).error());
            out.push_back(std::move(*decoded));
        }
        return out;
    }
};

}  // namespace tandrel::bridge
