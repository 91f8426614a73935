#pragma once
// The install lists: every folder of an outside program that the application
// can show, launch, compare or share into. Each call loads the registry,
// looks at the disk and runs running detection afresh; nothing is created,
// repaired or removed.
//
// Install ids: "default" for the program's own folder, "profile:<name>" for a
// registry entry (the same id in all three lists), "disk:<suffix>" for an
// unmanaged ~/.claude-<suffix> folder (Claude Code list only).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

using paths::Path;

// A Claude Desktop install. Paths are texts (invalid UTF-8 replaced).
struct DesktopInstall {
    std::string id;
    std::string name;  // "default", or the registry name
    std::string kind;  // "default" or "profile"
    std::string data_dir;
    std::optional<std::string> app_path;       // the Claude.app that runs it
    std::optional<std::string> launcher_path;  // a profile's launcher app
    bool managed = false;                      // from the registry
    bool is_running = false;
};

// A Codex desktop install: the same fields; `app_path` is the Codex app. A
// profile's Codex home is formed from its name (`codex_home_dir_for`).
struct CodexInstall {
    std::string id;
    std::string name;
    std::string kind;
    std::string data_dir;
    std::optional<std::string> app_path;
    std::optional<std::string> launcher_path;
    bool managed = false;
    bool is_running = false;
};

// A Claude Code configuration folder.
struct CodeInstall {
    std::string id;
    std::string name;  // "Default", the registry name, or the unmanaged suffix
    std::string kind;  // "default" for ~/.claude, "profile" for every other
    std::string config_dir;
    std::optional<std::string> alias_name;  // the registry's "aliasName"
    bool managed = false;
};

// A Codex home as a column of the content matrix; never sent to the page.
struct CodexCol {
    std::string id;     // "default" or "profile:<name>"
    std::string label;  // "Default" or the registry name
    std::string kind;   // "default" or "profile"
    Path home;          // codex_home_dir(), or ~/.codex-<sanitized name>
};

void to_json(nlohmann::ordered_json& j, const DesktopInstall& install);
void to_json(nlohmann::ordered_json& j, const CodexInstall& install);
void to_json(nlohmann::ordered_json& j, const CodeInstall& install);

// The default install (when its app and data folder exist), then every
// registry entry with a Claude Desktop part, in registry order.
Result<std::vector<DesktopInstall>> list_desktop_installs();

// The default install (when a Codex app and the data folder exist), then every
// registry entry whose Codex part holds a "dataDir" text.
Result<std::vector<CodexInstall>> list_codex_installs();

// ~/.claude when it is a folder, then every registry entry (whatever parts it
// holds), then the unmanaged ~/.claude-* folders that look used, by name.
Result<std::vector<CodeInstall>> list_code_installs();

// The install with this id in a list, or null.
template <class Install>
const Install* find_install(const std::vector<Install>& installs, std::string_view id) {
    for (const Install& install : installs)
        if (install.id == id) return &install;
    return nullptr;
}

// The default Codex home, then one column per registry entry with a Codex part.
Result<std::vector<CodexCol>> codex_profile_columns();

// The home of the column with this id, or none.
Result<std::optional<Path>> codex_home_for_column(std::string_view id);

// The configuration folder of the Claude Code install with this id, or none.
Result<std::optional<Path>> claude_config_for_column(std::string_view id);

}  // namespace tandrel::profiles
