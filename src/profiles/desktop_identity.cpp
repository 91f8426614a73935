/*
 * Reads two JSON files in a Claude Desktop data folder and picks out an account id and an
 * organisation id. Both readers share read_json_if_present. It fails only when the file exists and
 * cannot be read; a missing file, text that is not UTF-8 and unparsable JSON all give "no value".
 * Every shape mismatch along the way also gives "no value" rather than an error.
 */
#include "profiles/desktop_identity.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "profiles/file_helpers.hpp"
#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {
namespace {

using paths::display;
using paths::Path;

// The parsed file; none when it is missing or not JSON (text that is not
// UTF-8 is not JSON either).
Result<std::optional<nlohmann::json>> read_json_if_present(const Path& file) {
    auto bytes = read_file_if_exists(file);
    if (!bytes) return fail(fmt::format("Read {}: {}", display(file), bytes.error()));
    // Invalid UTF-8 is rejected before parsing, so it is treated like a malformed file.
    if (!*bytes || !utf8::is_valid(**bytes)) return std::optional<nlohmann::json>();
    // With exceptions disabled, a parse error yields a discarded value instead of throwing.
    auto value = nlohmann::json::parse(**bytes, nullptr, false);
    if (value.is_discarded()) return std::optional<nlohmann::json>();
    return std::optional<nlohmann::json>(std::move(value));
}

bool is_org_id(std::string_view id) {
    // Only the length and the character set are checked: 36 characters, each a hex digit of either
    // case or a hyphen. Hyphen positions are not checked.
    if (id.size() != 36) return false;
    for (char c : id) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '-') return false;
    }
    return true;
}

}  // namespace

Result<std::optional<std::string>> read_account_id(const Path& data_dir) {
    auto doc = read_json_if_present(paths::join(data_dir, "cowork-enabled-cli-ops.json"));
    if (!doc) return fail(std::move(doc).error());
    if (!*doc || !(*doc)->is_object()) return std::optional<std::string>();
    const auto it = (*doc)->find("ownerAccountId");
    if (it == (*doc)->end() || !it->is_string()) return std::optional<std::string>();
    // A value that is only whitespace trims to empty and counts as absent.
    const auto id = unicode::trim(it->get_ref<const std::string&>());
    if (id.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::string(id));
}

Result<std::optional<std::string>> read_org_id(const Path& data_dir) {
    auto doc = read_json_if_present(paths::join(data_dir, "extensions-blocklist.json"));
    if (!doc) return fail(std::move(doc).error());
    // Only the first element of the array is looked at; later urls are ignored.
    if (!*doc || !(*doc)->is_array() || (*doc)->empty()) return std::optional<std::string>();
    const auto& first = (**doc)[0];
    if (!first.is_object()) return std::optional<std::string>();
    const auto it = first.find("url");
    if (it == first.end() || !it->is_string()) return std::optional<std::string>();
    const std::string_view url = it->get_ref<const std::string&>();
    constexpr std::string_view marker = "/organizations/";
    const auto at = url.find(marker);
    if (at == std::string_view::npos) return std::optional<std::string>();
    auto rest = url.substr(at + marker.size());
    // The id ends at the next slash or at the end of the url: ".../organizations/<36
    // chars>/extensions" yields the 36 characters. A query or fragment left attached makes the id
    // fail the check.
    rest = rest.substr(0, rest.find('/'));
    if (!is_org_id(rest)) return std::optional<std::string>();
    return std::optional<std::string>(std::string(rest));
}

}  // namespace tandrel::profiles
