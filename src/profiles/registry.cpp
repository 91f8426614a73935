/*
 * Reads, checks and writes the profile registry file and edits its entries in memory. Loading
 * reads the bytes, requires UTF-8, parses them, rejects duplicate keys through a separate position
 * scan, then lets `Decoder` walk the tree into a `RegistryFile`, stopping at the first value that
 * does not fit and naming its line and column. Saving rebuilds the document through
 * `registry_to_json` and replaces the file in one step. The add, find, put and settle helpers
 * change only the in-memory registry, so callers load it, change it and then save it.
 */
#include "profiles/registry.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "profiles/clock.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/json_positions.hpp"
#include "profiles/os_error.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Record names used as the "expected" text when a value that must be an object is not one.
constexpr std::string_view kFileRecord = "struct RegistryFile";
constexpr std::string_view kProfileRecord = "struct RegistryProfile";
constexpr std::string_view kDesktopRecord = "struct RegistryDesktop";

std::string at(TextPosition p) {
    return fmt::format(" at line {} column {}", p.line, p.column);
}

// How a value that does not fit is named in messages.
std::string describe(const ordered_json& v) {
    // Strings are dumped with the replace handler, so invalid UTF-8 becomes U+FFFD instead of
    // throwing while an error is being reported; objects and any other kinds fall through to
    // "map".
    switch (v.type()) {
        case ordered_json::value_t::null:
            return "null";
        case ordered_json::value_t::boolean:
            return fmt::format("boolean `{}`", v.get<bool>());
        case ordered_json::value_t::number_integer:
        case ordered_json::value_t::number_unsigned:
            return fmt::format("integer `{}`", v.dump());
        case ordered_json::value_t::number_float:
            return fmt::format("floating point `{}`", v.dump());
        case ordered_json::value_t::string:
            return "string " + v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        case ordered_json::value_t::array:
            return "sequence";
        default:
            return "map";
    }
}

// Turns the parsed tree into the records, naming the first misfit with the
// line and column where it stands.
class Decoder {
  public:
    // Only a reference is kept, so the positions must outlive the decoder; `parse_registry` keeps
    // them as a local for the decoder's whole use.
    explicit Decoder(const JsonPositions& positions) : positions_(positions) {}

    // Checks run in a fixed order (object, version, profiles, then each entry), so the first
    // misfit in that order is the one reported; a bad third entry fails with pointer
    // "/profiles/2".
    Result<RegistryFile> file(const ordered_json& doc) {
        if (!doc.is_object()) return invalid_type(doc, kFileRecord, "");
        RegistryFile out;
        const auto version = doc.find("version");
        // A missing key has no place of its own, so it is reported at the end of the enclosing
        // value; the pointer "" is the whole document.
        if (version == doc.end()) return missing("version", "");
        TANDREL_TRY(decode_version(*version, "/version", out.version));
        const auto profiles = doc.find("profiles");
        if (profiles == doc.end()) return missing("profiles", "");
        if (!profiles->is_array()) return invalid_type(*profiles, "a sequence", "/profiles");
        for (std::size_t i = 0; i < profiles->size(); ++i) {
            auto entry = profile((*profiles)[i], "/profiles/" + std::to_string(i));
            if (!entry) return fail(std::move(entry).error());
            out.profiles.push_back(std::move(*entry));
        }
        return out;
    }

  private:
    std::unexpected<std::string> invalid_type(const ordered_json& v, std::string_view expected,
                                              const std::string& pointer) const {
        return fail(fmt::format("invalid type: {}, expected {}{}", describe(v), expected,
                                at(positions_.start_of(pointer))));
    }

    std::unexpected<std::string> missing(std::string_view key, const std::string& pointer) const {
        return fail(fmt::format("missing field `{}`{}", key, at(positions_.end_of(pointer))));
    }

    // Only whole numbers from 0 to 4294967295 are accepted. Other integers, negative or too large
    // (-1, 5000000000), get "invalid value" because the library counts unsigned numbers as
    // integers too. Floats, such as 1.0, get "invalid type".
    Status decode_version(const ordered_json& v, const std::string& pointer, std::uint32_t& out) {
        if (v.is_number_unsigned()) {
            const auto n = v.get<std::uint64_t>();
            if (n <= std::numeric_limits<std::uint32_t>::max()) {
                out = static_cast<std::uint32_t>(n);
                return {};
            }
        }
        if (v.is_number_integer())
            return fail(fmt::format("invalid value: integer `{}`, expected u32{}", v.dump(),
                                    at(positions_.start_of(pointer))));
        return invalid_type(v, "u32", pointer);
    }

    // A missing key is placed at the end of the object, but a value of the wrong type is placed at
    // the value itself.
    Result<std::string> text(const ordered_json& object, std::string_view key,
                             const std::string& pointer) {
        const auto it = object.find(key);
        if (it == object.end()) return missing(key, pointer);
        if (!it->is_string()) return invalid_type(*it, "a string", pointer_child(pointer, key));
        return it->get<std::string>();
    }

    // Keys are read in the order dataDir, appPath, claudeAppPath, so the first absent one in that
    // order is named; other keys are ignored.
    Result<RegistryDesktop> desktop(const ordered_json& v, const std::string& pointer) {
        if (!v.is_object()) return invalid_type(v, kDesktopRecord, pointer);
        RegistryDesktop out;
        auto data_dir = text(v, "dataDir", pointer);
        if (!data_dir) return fail(std::move(data_dir).error());
        auto app_path = text(v, "appPath", pointer);
        if (!app_path) return fail(std::move(app_path).error());
        auto claude_app_path = text(v, "claudeAppPath", pointer);
        if (!claude_app_path) return fail(std::move(claude_app_path).error());
        out.data_dir = std::move(*data_dir);
        out.app_path = std::move(*app_path);
        out.claude_app_path = std::move(*claude_app_path);
        return out;
    }

    // The read order (name, type, desktop, code/codex, createdAt) decides which error wins. A null
    // or absent "desktop" leaves no desktop part.
    Result<RegistryProfile> profile(const ordered_json& v, const std::string& pointer) {
        if (!v.is_object()) return invalid_type(v, kProfileRecord, pointer);
        RegistryProfile out;
        auto name = text(v, "name", pointer);
        if (!name) return fail(std::move(name).error());
        auto type = text(v, "type", pointer);
        if (!type) return fail(std::move(type).error());
        if (const auto d = v.find("desktop"); d != v.end() && !d->is_null()) {
            auto part = desktop(*d, pointer + "/desktop");
            if (!part) return fail(std::move(part).error());
            out.desktop = std::move(*part);
        }
        // The code and codex values are copied into plain `json`, whose objects keep their keys
        // sorted, so their original key order is lost. An absent or null value stays null and
        // counts as no part.
        if (const auto c = v.find("code"); c != v.end()) out.code = nlohmann::json(*c);
        if (const auto c = v.find("codex"); c != v.end()) out.codex = nlohmann::json(*c);
        auto created_at = text(v, "createdAt", pointer);
        if (!created_at) return fail(std::move(created_at).error());
        out.name = std::move(*name);
        out.type = std::move(*type);
        out.created_at = std::move(*created_at);
        return out;
    }

    const JsonPositions& positions_;
};

// The parsed tree cannot show repeated keys, so the raw text is scanned separately. Syntax errors
// come first because the scan runs only after a successful parse.
Result<RegistryFile> parse_registry(std::string_view text) {
    ordered_json doc;
    try {
        doc = ordered_json::parse(text);
    } catch (const std::exception& e) {
        return fail("Parse registry: " + json_error_text(e));
    }
    const JsonPositions positions = scan_json_positions(text);
    if (positions.duplicate)
        return fail(fmt::format("Parse registry: duplicate field `{}`{}", positions.duplicate->key,
                                at(positions.duplicate->at)));
    auto registry = Decoder(positions).file(doc);
    if (!registry) return fail("Parse registry: " + registry.error());
    return registry;
}

// Converts a stored free value back for insertion into the ordered document; its keys come out in
// sorted order.
ordered_json free_value(const nlohmann::json& v) {
    return ordered_json(v);
}

}  // namespace

Result<Path> registry_path() {
    auto home = config_home();
    if (!home) return fail(std::move(home).error());
    return paths::join(paths::join(*home, "orvane"), "profiles.json");
}

Result<RegistryFile> load_registry() {
    auto path = registry_path();
    if (!path) return fail(std::move(path).error());
    return load_registry_from_path(*path);
}

Result<RegistryFile> load_registry_from_path(const Path& path) {
    struct stat st;
    // A missing file loads as an empty version-1 registry, and a later save creates it.
    if (::stat(path.c_str(), &st) != 0) return RegistryFile{};
    auto bytes = read_file_bytes(path);
    if (!bytes) return fail("Read registry: " + bytes.error());
    // Checked before parsing, so bad bytes give the "Read registry" message, not a parser error.
    if (!utf8::is_valid(*bytes)) return fail("Read registry: stream did not contain valid UTF-8");
    return parse_registry(*bytes);
}

// Insertion order fixes the saved key order: name, type, desktop, code, codex, createdAt. Absent
// parts are written as explicit nulls, so every entry has all six keys.
nlohmann::ordered_json registry_to_json(const RegistryFile& registry) {
    ordered_json profiles = ordered_json::array();
    for (const RegistryProfile& p : registry.profiles) {
        ordered_json entry = ordered_json::object();
        entry["name"] = p.name;
        entry["type"] = p.type;
        if (p.desktop) {
            ordered_json d = ordered_json::object();
            d["dataDir"] = p.desktop->data_dir;
            d["appPath"] = p.desktop->app_path;
            d["claudeAppPath"] = p.desktop->claude_app_path;
            entry["desktop"] = std::move(d);
        } else {
            entry["desktop"] = nullptr;
        }
        entry["code"] = free_value(p.code);
        entry["codex"] = free_value(p.codex);
        entry["createdAt"] = p.created_at;
        profiles.push_back(std::move(entry));
    }
    ordered_json doc = ordered_json::object();
    doc["version"] = registry.version;
    doc["profiles"] = std::move(profiles);
    return doc;
}

Status save_registry(const RegistryFile& registry) {
    auto path = registry_path();
    if (!path) return fail(std::move(path).error());
    return save_registry_to_path(*path, registry);
}

Status save_registry_to_path(const Path& path, const RegistryFile& registry) {
    // A bare file name has no parent (or an empty one), and then no directory is created.
    if (const auto parent = paths::parent(path); parent && !parent->empty()) {
        std::error_code ec;
        fs::create_directories(*parent, ec);
        if (ec) return fail("Create registry directory: " + os_cause(ec));
    }
    std::string text;
    try {
        // Serialization errors arrive as exceptions and are turned into a message before anything
        // is written.
        text = pretty_json(registry_to_json(registry));
    } catch (const std::exception& e) {
        return fail("Serialize registry: " + json_error_text(e));
    }
    text += '\n';
    auto written = replace_file_atomically(link_chain_end(path), text);
    if (!written) return fail("Write registry: " + written.error());
    return {};
}

// Counts the parts present: for example, desktop plus code gives 2, which is "both"; desktop alone
// gives 1 and is checked before code and codex.
std::string profile_type_for(const RegistryProfile& profile) {
    const int parts =
        (profile.desktop ? 1 : 0) + (profile.has_code() ? 1 : 0) + (profile.has_codex() ? 1 : 0);
    if (parts == 0) return "empty";
    if (parts > 1) return "both";
    if (profile.desktop) return "desktop";
    return profile.has_code() ? "code" : "codex";
}

// Linear search. If names repeat, later entries with the same name are never found.
RegistryProfile* find_registry_profile(RegistryFile& registry, std::string_view name) {
    for (RegistryProfile& p : registry.profiles)
        if (p.name == name) return &p;
    return nullptr;
}

const RegistryProfile* find_registry_profile(const RegistryFile& registry, std::string_view name) {
    for (const RegistryProfile& p : registry.profiles)
        if (p.name == name) return &p;
    return nullptr;
}

std::string registry_timestamp_now() {
    return format_utc(now_unix_millis(), "%Y-%m-%dT%H:%M:%S.%3fZ");
}

// `emplace_back` may reallocate, which invalidates pointers and references to other entries taken
// earlier, such as those from `find_registry_profile`.
RegistryProfile& add_registry_profile(RegistryFile& registry, std::string name, std::string type) {
    RegistryProfile& entry = registry.profiles.emplace_back();
    entry.name = std::move(name);
    entry.type = std::move(type);
    entry.created_at = registry_timestamp_now();
    return entry;
}

// `entry` must be an element of `registry.profiles`, because its index comes from pointer
// subtraction. Erasing invalidates `entry` and every reference to later entries.
void settle_registry_profile(RegistryFile& registry, RegistryProfile& entry) {
    if (profile_type_for(entry) == "empty")
        registry.profiles.erase(registry.profiles.begin() + (&entry - registry.profiles.data()));
    else
        entry.type = profile_type_for(entry);
}

// The lambda picks the `code` or `codex` field of an entry so that both branches below store into
// the same slot.
void put_registry_part(RegistryFile& registry, const std::string& name, RegistryPart part,
                       nlohmann::json value) {
    const auto slot = [part](RegistryProfile& entry) -> nlohmann::json& {
        return part == RegistryPart::code ? entry.code : entry.codex;
    };
    // An existing entry of this name takes the value in place and is retyped "both" without
    // recounting its parts.
    if (RegistryProfile* entry = find_registry_profile(registry, name)) {
        slot(*entry) = std::move(value);
        entry->type = "both";
        return;
    }
    // Without a matching entry, a new one is appended, typed by the part, and its created time is
    // set to now.
    RegistryProfile& fresh =
        add_registry_profile(registry, name, part == RegistryPart::code ? "code" : "codex");
    slot(fresh) = std::move(value);
}

}  // namespace tandrel::profiles
