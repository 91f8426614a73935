#pragma once
// The profile registry: `<configuration home>/orvane/profiles.json`, the one
// file the application keeps about the profiles it manages. Nothing is cached:
// every caller loads the file, changes the entries in memory and saves it whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

using paths::Path;

// The Claude Desktop part of an entry ("dataDir", "appPath", "claudeAppPath").
struct RegistryDesktop {
    std::string data_dir;
    std::string app_path;
    std::string claude_app_path;
};

struct RegistryProfile {
    std::string name;  // as `sanitize_profile_name` gives it
    std::string type;  // "desktop", "code", "codex" or "both"
    std::optional<RegistryDesktop> desktop;
    // Free JSON values, written back as read (object keys sorted); null when
    // the entry has no such part. Written as {"aliasName", "configDir",
    // "rcPath", "shell"} and {"codexAppPath", "codexHome", "dataDir",
    // "launcherPath"} by the commands that create them.
    nlohmann::json code;
    nlohmann::json codex;
    std::string created_at;  // "2024-05-01T12:00:00.123Z"

    bool has_code() const { return !code.is_null(); }
    bool has_codex() const { return !codex.is_null(); }
};

struct RegistryFile {
    std::uint32_t version = 1;  // kept as read, never acted on
    std::vector<RegistryProfile> profiles;
};

// `config_home()`/orvane/profiles.json; "HOME is not set" without a home.
Result<Path> registry_path();

// A missing file (or one whose status cannot be read) is version 1 with no
// entries and is not created. Otherwise "Read registry: {}" or
// "Parse registry: {}"; one bad entry fails the whole registry.
Result<RegistryFile> load_registry();
Result<RegistryFile> load_registry_from_path(const Path& path);

// Writes the whole registry (two-space JSON, fixed key order, final line feed)
// through a temporary file and a rename; a link at the path is followed and
// stays. "Create registry directory: {}", "Serialize registry: {}" or
// "Write registry: {}"; on failure the old file is unchanged.
Status save_registry(const RegistryFile& registry);
Status save_registry_to_path(const Path& path, const RegistryFile& registry);

// The document exactly as it is saved.
nlohmann::ordered_json registry_to_json(const RegistryFile& registry);

// "desktop", "code", "codex" for one part, "both" for two or three, "empty"
// for none (never stored: such an entry is removed).
std::string profile_type_for(const RegistryProfile& profile);

// The first entry with this name, or null.
RegistryProfile* find_registry_profile(RegistryFile& registry, std::string_view name);
const RegistryProfile* find_registry_profile(const RegistryFile& registry, std::string_view name);

// "2024-05-01T12:00:00.123Z" for now.
std::string registry_timestamp_now();

// Appends an entry of this name and type, created now and holding no part yet;
// the caller gives it its part.
RegistryProfile& add_registry_profile(RegistryFile& registry, std::string name, std::string type);

// For an entry that has just lost a part: removed when it holds none any more,
// else typed by the parts it still holds.
void settle_registry_profile(RegistryFile& registry, RegistryProfile& entry);

// The free-JSON parts of an entry.
enum class RegistryPart { code, codex };

// Stores `value` as that part of the entry named `name`, which then counts as
// "both"; without such an entry, a fresh one of type "code" or "codex" holds
// it alone.
void put_registry_part(RegistryFile& registry, const std::string& name, RegistryPart part,
                       nlohmann::json value);

}  // namespace tandrel::profiles
