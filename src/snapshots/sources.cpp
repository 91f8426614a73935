/*
 * Builds the list of sources a snapshot captures and answers which item names are ever captured.
 * backup_sources gives each listed install one source with its kind's item names, and
 * append_global_sources adds the registry and the home folder's global file at the end. The
 * restore code uses is_captured_item to refuse any entry that names something else.
 */
#include "snapshots/sources.hpp"

#include <algorithm>
#include <cstdlib>

namespace tandrel::snapshots {

const std::vector<std::string>& code_items() {
    static const std::vector<std::string> items{"projects", "skills", "CLAUDE.md", "settings.json",
                                                "history.jsonl"};
    return items;
}

const std::vector<std::string>& codex_items() {
    static const std::vector<std::string> items{"sessions", "skills", "AGENTS.md", "config.toml"};
    return items;
}

const std::vector<std::string>& desktop_items() {
    static const std::vector<std::string> items{"Claude Extensions", "Claude Extensions Settings"};
    return items;
}

namespace {
const std::string registry_item = "profiles.json";
const std::string claude_json_item = ".claude.json";
}  // namespace

// A name passes if any list holds it, so "skills", which two kinds share, passes; "projects" and
// ".claude.json" also pass, but "notes.txt" does not.
bool is_captured_item(std::string_view name) {
    for (const auto* list : {&code_items(), &codex_items(), &desktop_items()})
        if (std::ranges::find(*list, name) != list->end()) return true;
    return name == registry_item || name == claude_json_item;
}

Status append_global_sources(std::vector<BackupSource>& sources) {
    auto config = config_home();
    if (!config) return fail(std::move(config).error());
    // The registry source is the orvane folder under the configuration home, and only
    // profiles.json is captured from it.
    sources.push_back({"global",
                       "registry",
                       "Profiles registry",
                       paths::join(*config, "orvane"),
                       {registry_item}});
    if (const char* home = std::getenv("HOME"))
        sources.push_back(
            {"global", "claude-json", "Claude global config", Path(home), {claude_json_item}});
    return {};
}

Result<std::vector<BackupSource>> backup_sources(
    const Result<std::vector<profiles::CodeInstall>>& code,
    const Result<std::vector<profiles::CodexCol>>& codex,
    const Result<std::vector<profiles::DesktopInstall>>& desktop) {
    std::vector<BackupSource> sources;
    // A failed listing adds nothing, so one broken install kind does not stop the snapshot of the
    // others.
    if (code)
        for (const auto& i : *code)
            sources.push_back({"code", i.id, i.name, Path(i.config_dir), code_items()});
    if (codex)
        for (const auto& c : *codex)
            sources.push_back({"codex", c.id, c.label, c.home, codex_items()});
    if (desktop)
        for (const auto& i : *desktop)
            sources.push_back({"desktop", i.id, i.name, Path(i.data_dir), desktop_items()});
    TANDREL_TRY(append_global_sources(sources));
    return sources;
}

Result<std::vector<BackupSource>> installed_backup_sources() {
    // In capture order; each listing is asked once.
    const auto code = profiles::list_code_installs();
    const auto codex = profiles::codex_profile_columns();
    const auto desktop = profiles::list_desktop_installs();
    return backup_sources(code, codex, desktop);
}

}  // namespace tandrel::snapshots
