#pragma once
// Where each value of a JSON text stands, for messages that point at a line
// and column after the document has been parsed into a tree (the tree keeps no
// positions). Also finds the first key that stands twice in one object, which
// the tree would silently collapse.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;  // 1-based, in bytes
};

struct DuplicateKey {
    std::string key;
    TextPosition at;
};

struct JsonPositions {
    // Keyed by JSON pointer ("" the document, "/profiles/0/name"): where the
    // value starts, and for objects and lists where their closing bracket is.
    std::map<std::string, TextPosition> starts;
    std::map<std::string, TextPosition> ends;
    std::optional<DuplicateKey> duplicate;

    TextPosition start_of(const std::string& pointer) const;
    TextPosition end_of(const std::string& pointer) const;
};

// `text` must be a JSON document that a strict parser has accepted.
JsonPositions scan_json_positions(std::string_view text);

// "/" + key with "~" and "/" escaped as JSON pointers require.
std::string pointer_child(const std::string& pointer, std::string_view key);

}  // namespace tandrel
