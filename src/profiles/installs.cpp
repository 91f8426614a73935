/*
 * Lists the installs of the two desktop apps and of Claude Code for the front end, and maps a
 * column id back to its folder. Each list starts with a default entry built from the fixed
 * locations, then adds one entry per registry profile that has settings for that program. For
 * Claude Code it also adds ~/.claude-<suffix> folders found on disk that no entry names. The
 * desktop lists then mark entries whose data folder a running instance uses. Ids are "default",
 * "profile:<name>" or "disk:<suffix>"; every list reloads the registry, and the column lookups
 * rebuild everything on each call.
 */
#include "profiles/installs.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "profiles/dir_handle.hpp"
#include "profiles/dir_listing.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/install_locations.hpp"
#include "profiles/json_fields.hpp"
#include "profiles/profile_names.hpp"
#include "profiles/registry.hpp"
#include "profiles/running_instances.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {

using nlohmann::ordered_json;

namespace {

// Besides matching unmanaged folders, this prefix builds the default config folder of a registry
// profile that has no configDir.
constexpr std::string_view kUnmanagedPrefix = ".claude-";

// Shared by the Desktop and Codex install types; ordered_json keeps insertion order, so the keys
// always come out in this order, with absent paths written as null.
template <class Install>
void app_install_to_json(ordered_json& j, const Install& install) {
    j = ordered_json::object();
    j["id"] = install.id;
    j["name"] = install.name;
    j["kind"] = install.kind;
    j["data_dir"] = install.data_dir;
    j["app_path"] = or_null(install.app_path);
    j["launcher_path"] = or_null(install.launcher_path);
    j["managed"] = install.managed;
    j["is_running"] = install.is_running;
}

// stat follows links, so is_file and the history size check judge what a link names.
bool stat_ok(const Path& p, struct stat& st) {
    return ::stat(p.c_str(), &st) == 0;
}

bool is_file(const Path& p) {
    struct stat st;
    return stat_ok(p, st) && S_ISREG(st.st_mode);
}

// Marks each install whose data folder a running instance uses.
template <class Install>
void mark_running(std::vector<Install>& installs, std::vector<Path> (*detect)()) {
    // With no entries, the detection process is never run.
    if (installs.empty()) return;
    std::vector<Path> detected = detect();
    // Each detected folder is passed through canonical_or_self once, before every install is
    // checked against the whole list.
    for (Path& p : detected) p = canonical_or_self(p);
    for (Install& install : installs)
        install.is_running = is_running_in(install.data_dir, detected);
}

// The default install of an app program: only when the app is found and its
// data folder exists.
template <class Install>
Status add_default_install(std::vector<Install>& out, const std::optional<Path>& app,
                           Result<Path> (*default_dir)()) {
    // Without the app there is no default entry, and no error either.
    if (!app) return {};
    auto data_dir = default_dir();
    if (!data_dir) return fail(std::move(data_dir).error());
    // A missing data folder, or a dangling link in its place, also means no default entry.
    if (!exists_following_links(*data_dir)) return {};
    Install install;
    install.id = "default";
    install.name = "default";
    install.kind = "default";
    install.data_dir = paths::display(*data_dir);
    install.app_path = paths::display(*app);
    out.push_back(std::move(install));
    return {};
}

// A folder that cannot be opened counts as empty; the loop stops at the first name other than "."
// and "..".
bool has_entries(const Path& folder) {
    DirHandle dir = open_dir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") return true;
    }
    return false;
}

// A folder Claude Code has been used with: its files, and some history.
bool looks_like_used_claude_folder(const Path& folder) {
    // The layout test accepts settings.json as a file, or a sessions or projects folder; links are
    // followed throughout.
    const bool claude_layout = is_file(paths::join(folder, "settings.json")) ||
                               is_dir_followed(paths::join(folder, "sessions")) ||
                               is_dir_followed(paths::join(folder, "projects"));
    if (!claude_layout) return false;
    // The layout alone is not enough: a folder holding only settings.json and an empty
    // history.jsonl is not listed.
    if (has_entries(paths::join(folder, "projects"))) return true;
    struct stat st;
    return stat_ok(paths::join(folder, "history.jsonl"), st) && st.st_size > 0;
}

// The ~/.claude-<suffix> folders that no listed install already names.
std::vector<CodeInstall> unmanaged_code_installs(const Path& home,
                                                 const std::vector<CodeInstall>& listed) {
    std::vector<Path> known;
    // Listed folders are canonicalized so that a registry entry naming the same folder by another
    // path still hides it.
    for (const CodeInstall& install : listed)
        known.push_back(canonical_or_self(install.config_dir));
    std::vector<CodeInstall> found;
    DirHandle dir = open_dir(home.c_str());
    if (!dir) return found;
    // The loop ends at the end of the listing, or where it cannot go on.
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // Names that are only ".claude-", other names and non-UTF-8 names are skipped; ".claude"
        // itself lacks the dash and never matches.
        if (!name.starts_with(kUnmanagedPrefix) || name.size() == kUnmanagedPrefix.size() ||
            !utf8::is_valid(name))
            continue;
        const Path folder = paths::join(home, name);
        // The check follows links, so a ~/.claude-x link to a used folder qualifies and is shown
        // under its link path.
        if (!is_dir_followed(folder) || !looks_like_used_claude_folder(folder)) continue;
        const Path canonical = canonical_or_self(folder);
        if (std::any_of(known.begin(), known.end(),
                        [&](const Path& k) { return paths::equal(k, canonical); }))
            continue;
        // For example, ".claude-work" gives the suffix "work", the id "disk:work" and the name
        // "work".
        const std::string suffix = name.substr(kUnmanagedPrefix.size());
        found.push_back(CodeInstall{.id = "disk:" + suffix,
                                    .name = suffix,
                                    .kind = "profile",
                                    .config_dir = paths::display(folder),
                                    .alias_name = std::nullopt,
                                    .managed = false});
    }
    // readdir order is unspecified, so the found folders are sorted by a byte comparison of their
    // names.
    std::stable_sort(found.begin(), found.end(),
                     [](const CodeInstall& a, const CodeInstall& b) { return a.name < b.name; });
    return found;
}

}  // namespace

void to_json(ordered_json& j, const DesktopInstall& install) {
    app_install_to_json(j, install);
}

void to_json(ordered_json& j, const CodexInstall& install) {
    app_install_to_json(j, install);
}

void to_json(ordered_json& j, const CodeInstall& install) {
    j = ordered_json::object();
    j["id"] = install.id;
    j["name"] = install.name;
    j["kind"] = install.kind;
    j["config_dir"] = install.config_dir;
    j["alias_name"] = or_null(install.alias_name);
    j["managed"] = install.managed;
}

Result<std::vector<DesktopInstall>> list_desktop_installs() {
    auto app = find_claude_app();
    if (!app) return fail(std::move(app).error());
    std::vector<DesktopInstall> installs;
    TANDREL_TRY(add_default_install(installs, *app, default_desktop_data_dir));
    auto registry = load_registry();
    if (!registry) return fail(std::move(registry).error());
    for (const RegistryProfile& entry : registry->profiles) {
        // Only profiles with desktop settings are listed. app_path takes the profile's Claude app
        // path, while launcher_path takes its own app_path.
        if (!entry.desktop) continue;
        installs.push_back(DesktopInstall{.id = "profile:" + entry.name,
                                          .name = entry.name,
                                          .kind = "profile",
                                          .data_dir = entry.desktop->data_dir,
                                          .app_path = entry.desktop->claude_app_path,
                                          .launcher_path = entry.desktop->app_path,
                                          .managed = true,
                                          .is_running = false});
    }
    // Running state is detected once, after all entries are collected.
    mark_running(installs, detect_running_data_dirs);
    return installs;
}

Result<std::vector<CodexInstall>> list_codex_installs() {
    auto app = find_codex_app();
    if (!app) return fail(std::move(app).error());
    std::vector<CodexInstall> installs;
    TANDREL_TRY(add_default_install(installs, *app, default_codex_desktop_data_dir));
    auto registry = load_registry();
    if (!registry) return fail(std::move(registry).error());
    for (const RegistryProfile& entry : registry->profiles) {
        auto data_dir = text_member(entry.codex, "dataDir");
        // A profile without a text dataDir has no Codex install and is skipped.
        if (!data_dir) continue;
        // "launcherPath" wins whenever it is there, text or not; "appPath" is
        // the key older entries used.
        std::optional<std::string> launcher;
        // If "launcherPath" is present but not text, the launcher is none and "appPath" is never
        // consulted.
        if (entry.codex.contains("launcherPath"))
            launcher = text_member(entry.codex, "launcherPath");
        else
            launcher = text_member(entry.codex, "appPath");
        installs.push_back(CodexInstall{.id = "profile:" + entry.name,
                                        .name = entry.name,
                                        .kind = "profile",
                                        .data_dir = std::move(*data_dir),
                                        .app_path = text_member(entry.codex, "codexAppPath"),
                                        .launcher_path = std::move(launcher),
                                        .managed = true,
                                        .is_running = false});
    }
    mark_running(installs, detect_running_codex_data_dirs);
    return installs;
}

Result<std::vector<CodeInstall>> list_code_installs() {
    auto default_dir = default_code_config_dir();
    if (!default_dir) return fail(std::move(default_dir).error());
    std::vector<CodeInstall> installs;
    // The default entry appears only when ~/.claude is a folder (links followed); it counts as
    // unmanaged.
    if (is_dir_followed(*default_dir))
        installs.push_back(CodeInstall{.id = "default",
                                       .name = "Default",
                                       .kind = "default",
                                       .config_dir = paths::display(*default_dir),
                                       .alias_name = std::nullopt,
                                       .managed = false});
    auto registry = load_registry();
    if (!registry) return fail(std::move(registry).error());
    // If HOME cannot be read, profiles without configDir are dropped and no disk scan runs; this
    // is not an error.
    const auto home = home_dir();
    for (const RegistryProfile& entry : registry->profiles) {
        // The id and the fallback folder use the sanitized name, while the shown name keeps the
        // registry text.
        const std::string name = sanitize_profile_name(entry.name);
        std::optional<std::string> config_dir = text_member(entry.code, "configDir");
        if (!config_dir) {
            if (!home) continue;
            config_dir = paths::display(paths::join(*home, std::string(kUnmanagedPrefix) + name));
        }
        installs.push_back(CodeInstall{.id = "profile:" + name,
                                       .name = entry.name,
                                       .kind = "profile",
                                       .config_dir = std::move(*config_dir),
                                       .alias_name = text_member(entry.code, "aliasName"),
                                       .managed = true});
    }
    if (home) {
        // The default and registry entries are passed in so their folders are excluded; unmanaged
        // entries come last.
        auto unmanaged = unmanaged_code_installs(*home, installs);
        installs.insert(installs.end(), std::make_move_iterator(unmanaged.begin()),
                        std::make_move_iterator(unmanaged.end()));
    }
    return installs;
}

Result<std::vector<CodexCol>> codex_profile_columns() {
    auto default_home = codex_home_dir();
    if (!default_home) return fail(std::move(default_home).error());
    // The default column always comes first, whether or not its folder exists.
    std::vector<CodexCol> columns{{"default", "Default", "default", std::move(*default_home)}};
    auto registry = load_registry();
    if (!registry) return fail(std::move(registry).error());
    for (const RegistryProfile& entry : registry->profiles) {
        if (!entry.has_codex()) continue;
        // The Codex home comes from the profile name, not from any path stored in the entry.
        auto home = codex_home_dir_for(entry.name);
        if (!home) return fail(std::move(home).error());
        columns.push_back({"profile:" + entry.name, entry.name, "profile", std::move(*home)});
    }
    return columns;
}

Result<std::optional<Path>> codex_home_for_column(std::string_view id) {
    auto columns = codex_profile_columns();
    if (!columns) return fail(std::move(columns).error());
    for (CodexCol& column : *columns)
        if (column.id == id) return std::optional<Path>(std::move(column.home));
    // An unknown id gives none, not an error.
    return std::optional<Path>();
}

Result<std::optional<Path>> claude_config_for_column(std::string_view id) {
    auto installs = list_code_installs();
    if (!installs) return fail(std::move(installs).error());
    for (const CodeInstall& install : *installs)
        if (install.id == id) return std::optional<Path>(Path(install.config_dir));
    return std::optional<Path>();
}

}  // namespace tandrel::profiles
