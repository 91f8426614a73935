/*
 * Parses the JSON update manifest into a Manifest for one platform key and reports the build's own
 * key. The top level must be an object with a semantic "version", optional "notes" and "pub_date"
 * strings, and a "platforms" object. Only the entry for the requested platform is examined; the
 * other entries are not checked. An absent entry is not an error: the result simply has no
 * package. Every fault is reported through `invalid`, so all messages share one prefix.
 */
#include "update/manifest.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "profiles/file_helpers.hpp"

namespace tandrel::update {

namespace {

std::unexpected<std::string> invalid(std::string_view why) {
    return fail(fmt::format("The update manifest is not valid: {}", why));
}

// A member that must be a string when present; null counts as absent.
Result<std::optional<std::string>> optional_string(const nlohmann::json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return invalid(fmt::format("\"{}\" is not a string", key));
    return std::optional<std::string>(it->get<std::string>());
}

// Wraps `optional_string`, so a null value counts as missing. A present value that is not a string
// fails with that helper's message, which is passed on as it is so the prefix is not added twice.
Result<std::string> required_string(const nlohmann::json& obj, const char* key) {
    auto value = optional_string(obj, key);
    if (!value) return fail(std::move(value).error());
    if (!*value) return invalid(fmt::format("\"{}\" is missing", key));
    return std::move(**value);
}

}  // namespace

// Chosen at compile time from the target architecture. An architecture not in the list stops the
// build instead of producing a key that no manifest would contain.
std::string current_platform() {
#if defined(__x86_64__)
    constexpr const char* arch = "x86_64";
#elif defined(__aarch64__)
    constexpr const char* arch = "aarch64";
#elif defined(__i386__)
    constexpr const char* arch = "i686";
#elif defined(__arm__)
    constexpr const char* arch = "armv7";
#else
#error "unknown architecture for the update manifest"
#endif
    return fmt::format("linux-{}", arch);
}

Result<Manifest> parse_manifest(std::string_view text, std::string_view platform) {
    nlohmann::json doc;
    try {
        // A syntax error throws. It is turned into an "invalid" failure carrying
        // `json_error_text`'s wording, so malformed text never escapes as an exception.
        doc = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        return invalid(json_error_text(e));
    }
    if (!doc.is_object()) return invalid("it is not a JSON object");

    Manifest m;
    auto version = required_string(doc, "version");
    if (!version) return fail(std::move(version).error());
    const auto parsed = parse_version(*version);
    if (!parsed) return invalid(fmt::format("\"{}\" is not a semantic version", *version));
    m.version = *parsed;
    // The original text is kept for display next to the parsed value. For example, "1.2.3+build.5"
    // keeps its build part here, even though comparisons ignore it.
    m.version_text = std::move(*version);

    auto notes = optional_string(doc, "notes");
    if (!notes) return fail(std::move(notes).error());
    m.notes = std::move(*notes);
    auto date = optional_string(doc, "pub_date");
    if (!date) return fail(std::move(date).error());
    m.pub_date = std::move(*date);

    const auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object())
        return invalid("\"platforms\" is not an object");
    const auto entry = platforms->find(std::string(platform));
    // Returns without a package. `check_for_update` turns this into an error only when the version
    // is newer.
    if (entry == platforms->end()) return m;
    if (!entry->is_object()) return invalid(fmt::format("\"{}\" is not an object", platform));
    auto url = required_string(*entry, "url");
    if (!url) return fail(std::move(url).error());
    auto signature = required_string(*entry, "signature");
    if (!signature) return fail(std::move(signature).error());
    m.package = PlatformPackage{std::move(*url), std::move(*signature)};
    return m;
}

}  // namespace tandrel::update
