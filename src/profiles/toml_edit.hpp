#pragma once
// The one editor of Codex `config.toml` texts. An edit splices the changed key
// or table into the original text, so comments, order, blank lines and line
// endings everywhere else stay byte for byte. Every function is pure: callers
// read the file, frame the errors with its path and write through the atomic
// writer. Each edit re-parses its output and compares it with the intended
// tree before returning it, so a broken text is never handed back.

#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>
#include <nlohmann/json.hpp>

#include "profiles/result.hpp"

namespace tandrel::toml_edit {

// A text that parsed as TOML, kept with its tree.
class Document {
  public:
    // Fails with the parser's message and position, as in
    // "Error while parsing key-value pair: expected value, saw '\n' at line 1, column 5".
    // An empty text is an empty document; a leading UTF-8 byte order mark is kept.
    static Result<Document> parse(std::string text);

    const std::string& text() const { return text_; }
    const toml::table& root() const { return root_; }

  private:
    Document(std::string text, toml::table root) : text_(std::move(text)), root_(std::move(root)) {}

    std::string text_;
    toml::table root_;
};

// A TOML value rendered as the text that follows "key = " (always one line).
struct TomlValue {
    std::string text;
};

// TOML to JSON: strings, booleans and integers as they are; finite floats as
// floats, nan and infinities as null; dates and times as strings of their TOML
// text; arrays element by element; inline and standard tables as objects;
// arrays of tables as arrays of objects.
nlohmann::json toml_to_json(const toml::node& node);

// JSON to TOML: none for null. Integers that fit 64 signed bits stay integers,
// larger ones and every other number become floats; objects become inline
// tables in key order; null members and elements are left out. Invalid UTF-8
// in strings and keys is replaced by U+FFFD.
std::optional<TomlValue> json_to_toml(const nlohmann::json& value);

// The top-level `key` as JSON when it holds a plain value (anything but a
// standard table or an array of tables, so inline tables count); else none.
std::optional<nlohmann::json> top_level_value(const Document& doc, std::string_view key);

// Every entry of the top-level "mcp_servers" table as JSON, keyed by name (all
// entries, not only stdio servers). An empty object when the key is missing or
// does not hold a standard table (an inline table or any other value).
nlohmann::json mcp_server_entries(const Document& doc);

// Sets the top-level `key`, replacing whatever item stood under it. A plain
// value keeps its place, the comments above it and its trailing comment: only
// the value's text is replaced. A table, dotted keys or an array of tables
// under that key are removed whole. A new key goes after the last top-level
// key, ahead of the first table header.
Result<std::string> set_top_level_value(const Document& doc, std::string_view key,
                                        const TomlValue& value);

// Removes the top-level `key` when it holds a plain value: its lines go, the
// comments above it stay. None when there is no such value (a table under that
// key is not a value and is left alone).
Result<std::optional<std::string>> remove_top_level_value(const Document& doc,
                                                          std::string_view key);

// Adds or replaces the server `name` of "mcp_servers" as the standard table
// [mcp_servers.<name>] (objects inside the definition become sub-tables, objects
// in arrays inline tables). A replaced server keeps its place when it was a
// table, and is rendered at the end of the table that held it when it was an
// inline table or dotted keys; everything of the old entry goes (sub-tables
// elsewhere too), comments above its header stay. A new server goes after the
// last server, right after an [mcp_servers] header that holds none, or at the
// end of the text. Fails with "mcp_servers in config.toml is not a table." or,
// after that check, "MCP server config is not an object.".
Result<std::string> set_mcp_server(const Document& doc, std::string_view name,
                                   const nlohmann::json& definition);

// Removes the server `name` from the "mcp_servers" table: every line of its
// entry goes, an [mcp_servers] header stays. None when "mcp_servers" is not a
// standard table holding that name.
Result<std::optional<std::string>> remove_mcp_server(const Document& doc, std::string_view name);

}  // namespace tandrel::toml_edit
