/*
 * Carries out profile commands against the registry and the file system. Creating and deleting
 * load the registry, check names and paths, change files, and save the registry last, so a failure
 * before the save leaves the stored registry unchanged. Deletion reaches its folders through
 * is_implied_path and data_dir_removal_target, which compare the stored text with paths rebuilt
 * from the profile's name before anything is removed. Paths go into the registry as lossy UTF-8
 * text.
 */
#include "profiles/profile_lifecycle.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "library/path_errors.hpp"
#include "platform/run_command.hpp"
#include "platform/system_tools.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/install_locations.hpp"
#include "profiles/json_fields.hpp"
#include "profiles/launchers.hpp"
#include "profiles/os_error.hpp"
#include "profiles/profile_names.hpp"
#include "profiles/registry.hpp"
#include "profiles/utf8.hpp"
#include "profiles/zsh_aliases.hpp"

namespace tandrel::profiles {

namespace fs = std::filesystem;
using platform::run_command;
using platform::system_tools;

namespace {

std::string text_of(const Path& p) {
    return utf8::lossy(p.native());
}

// Names are matched at the top level only, and "credential" anywhere in a name excludes it, so
// "credentials.json" and "old-credential" both stay behind.
bool is_excluded_seed_entry(std::string_view name) {
    return name == "todos" || name == "statsig" || name == "projects" ||
           name == "shell-snapshots" || name.find("credential") != std::string_view::npos;
}

Result<Path> under_home(std::string_view rel) {
    auto home = home_dir();
    if (!home) return fail(std::move(home).error());
    return paths::join(*home, Path(std::string(rel)));
}

}  // namespace

bool is_implied_path(std::string_view stored, const Path& implied, const Path& folder) {
    const auto parent = paths::parent(implied);
    // Requires implied to be a named entry directly in folder and the stored text to match it
    // component by component: stored "/h/Applications/Claude Work.app/" passes for implied
    // "/h/Applications/Claude Work.app" in "/h/Applications".
    return parent && paths::equal(*parent, folder) && paths::name(implied) &&
           paths::equal(Path(std::string(stored)), Path(text_of(implied)));
}

Result<DesktopInstall> create_desktop_profile(const std::string& typed) {
    const std::string name = sanitize_profile_name(typed);
    if (name.empty()) return fail("Profile name cannot be empty");

    auto app = find_claude_app();
    if (!app) return fail(std::move(app).error());
    // A lookup that runs but finds no app yields an empty optional, handled apart from a lookup
    // error.
    if (!*app) return fail("Claude.app was not found in /Applications or ~/Applications");

    auto data_dir = default_data_dir_for(name);
    if (!data_dir) return fail(std::move(data_dir).error());
    auto launcher = default_app_path_for(name);
    if (!launcher) return fail(std::move(launcher).error());

    auto registry = load_registry();
    if (!registry) return fail(std::move(registry).error());
    // The duplicate test uses the sanitized name, so "Work" and " work " collide.
    if (find_registry_profile(*registry, name))
        return fail(fmt::format("Profile \"{}\" already exists", name));

    std::error_code ec;
    // create_directories also succeeds when the folder already exists, so a leftover data folder
    // of that name is reused rather than refused.
    fs::create_directories(*data_dir, ec);
    if (ec) return fail("Create profile data directory: " + os_cause(ec));

    // The launcher is built after the data folder exists and before the registry changes; a failed
    // build leaves the folder but adds no entry.
    TANDREL_TRY(compile_launcher_app(name, *data_dir, *launcher, **app, std::nullopt));

    add_registry_profile(*registry, name, "desktop").desktop =
        RegistryDesktop{text_of(*data_dir), text_of(*launcher), text_of(**app)};
    TANDREL_TRY(save_registry(*registry));

    // app_path reports the Claude.app the launcher was built from; the launcher has its own field.
    return DesktopInstall{
        .id = "profile:" + name,
        .name = name,
        .kind = "profile",
        .data_dir = text_of(*data_dir),
        .app_path = text_of(**app),
        .launcher_path = text_of(*launcher),
        .managed = true,
        .is_running = false,
    };
}

Result<CodeInstall> create_code_profile(const std::string& typed, bool seed_from_default) {
    const std::string name = sanitize_profile_name(typed);
    // The test runs on the sanitized name, so " Claude " is refused as well.
    if (name == "claude") return fail("Alias would shadow the bare `claude` command");
    if (name.empty()) return fail("Profile name cannot be empty");

    auto folder = under_home(".claude-" + name);
    if (!folder) return fail(std::move(folder).error());
    const std::string alias = "claude-" + name;

    auto registry = load_registry();
    if (!registry) return fail(std::move(registry).error());
    // An entry holding only a Desktop part passes; the code part is added to it below.
    if (const RegistryProfile* entry = find_registry_profile(*registry, name);
        entry && entry->has_code())
        return fail(
            fmt::format("Code profile \"{}\" already exists — pick a different name", name));

    // A folder already at ~/.claude-{name} is refused even with no registry entry, so an existing
    // config is never taken over.
    if (exists_following_links(*folder))
        return fail(fmt::format("Config dir {} already exists — pick a different name",
                                paths::display(*folder)));

    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return fail(library::create_path_error(*folder, ec));

    if (seed_from_default) {
        auto source = default_code_config_dir();
        if (!source) return fail(std::move(source).error());
        // Seeding happens only when the default folder exists; otherwise the new folder starts
        // empty.
        if (exists_following_links(*source)) TANDREL_TRY(copy_seed_dir(*source, *folder));
    }

    // The alias block is written before the registry is saved; the rc file it went into is
    // recorded as rcPath.
    auto rc = write_zsh_alias_block(alias, *folder);
    if (!rc) return fail(std::move(rc).error());

    nlohmann::json code = {
        {"configDir", text_of(*folder)},
        {"aliasName", alias},
        {"shell", "zsh"},
        {"rcPath", text_of(*rc)},
    };
    put_registry_part(*registry, name, RegistryPart::code, std::move(code));
    TANDREL_TRY(save_registry(*registry));

    return CodeInstall{
        .id = "profile:" + name,
        .name = name,
        .kind = "profile",
        .config_dir = text_of(*folder),
        .alias_name = alias,
        .managed = true,
    };
}

Status copy_seed_dir(const Path& source, const Path& target) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return fail(fmt::format("Create {}: {}", paths::display(target), os_cause(ec)));

    fs::directory_iterator it(source, ec);
    if (ec) return fail(fmt::format("Read {}: {}", paths::display(source), os_cause(ec)));
    // increment(ec) reports failures through ec, which is checked at the top of each turn and once
    // more after the loop, where an error on the final step would otherwise end the loop unseen.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return fail("Read seed entry: " + os_cause(ec));
        const Path& from = it->path();
        const auto name = paths::name(from);
        if (!name || is_excluded_seed_entry(*name)) continue;
        // symlink_status does not follow links, so a link to a folder is neither a directory nor a
        // regular file here and is skipped.
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return fail("Read file type: " + os_cause(ec));
        const Path to = paths::join(target, *name);
        if (fs::is_directory(status)) {
            TANDREL_TRY(copy_dir_recursive(from, to));
        } else if (fs::is_regular_file(status)) {
            if (auto copied = copy_regular_file(from, to); !copied)
                return fail(fmt::format("Copy {}: {}", paths::display(from), copied.error()));
        }
        // Links and other kinds of entry stay behind.
    }
    if (ec) return fail("Read seed entry: " + os_cause(ec));
    return {};
}

Result<std::optional<Path>> data_dir_removal_target(const Path& folder) {
    auto home = home_dir();
    if (!home) return fail(std::move(home).error());

    // realpath allocates its result with malloc, released by the unique_ptr; it resolves every
    // link, so the checks below judge the folder that would actually be removed.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        // A missing folder, or a missing folder along the way, gives none: there is nothing to
        // remove.
        if (errno == ENOENT) return std::optional<Path>();
        return fail(fmt::format("Canonicalize {}: {}", paths::display(folder), last_os_cause()));
    }
    const Path canonical(resolved.get());

    if (paths::equal(canonical, *home) || paths::equal(canonical, "/"))
        return fail("Refusing to delete the home or root directory.");
    // Catches folders the home lies inside, such as "/Users" for home "/Users/me".
    if (paths::starts_with(*home, canonical))
        return fail("Refusing to delete an ancestor of the home directory.");
    const auto below = paths::strip_prefix(canonical, *home);
    if (!below)
        return fail(fmt::format("Refusing to delete {} — not safely under the home directory.",
                                paths::display(canonical)));
    // A folder one component below home must carry a profile prefix: "/h/.claude-work" passes and
    // "/h/Documents" is refused; two or more components, like "/h/Library/Application
    // Support/Claude-Work", pass with no name check.
    const auto parts = paths::components(below->native());
    if (parts.size() == 1) {
        const std::string_view top = parts.front().text;
        if (!top.starts_with(".claude-") && !top.starts_with(".codex-") && top != ".codex")
            return fail(fmt::format("Refusing to delete {} — too shallow under the home directory.",
                                    paths::display(canonical)));
    }
    return std::optional<Path>(canonical);
}

Status remove_data_dir(const Path& folder) {
    auto target = data_dir_removal_target(folder);
    if (!target) return fail(std::move(target).error());
    if (!*target) return {};
    return remove_path(**target);
}

Status launch_desktop_install(const std::string& install_id) {
    auto installs = list_desktop_installs();
    if (!installs) return fail(std::move(installs).error());
    const DesktopInstall* install = find_install(*installs, install_id);
    if (!install) return fail(fmt::format("Install not found: {}", install_id));

    const Path open = system_tools().open;
    // The default install is opened from Claude.app with -n, which starts a new instance even when
    // one is already running.
    if (install->kind == "default") {
        if (!install->app_path) return fail("Default app path is missing");
        return run_command({open, {"-n", "-a", *install->app_path}, std::nullopt},
                           "Launch Claude Desktop");
    }
    // A profile prefers its built launcher; without one on disk it opens Claude.app with the
    // profile's data folder passed as --user-data-dir.
    if (install->launcher_path && exists_following_links(Path(*install->launcher_path)))
        return run_command({open, {*install->launcher_path}, std::nullopt},
                           "Launch Claude profile");
    if (install->app_path)
        return run_command(
            {open,
             {"-n", "-a", *install->app_path, "--args", "--user-data-dir=" + install->data_dir},
             std::nullopt},
            "Launch Claude profile");
    return fail("Claude.app source is missing");
}

Status delete_desktop_profile(const std::string& install_id, bool delete_data) {
    auto installs = list_desktop_installs();
    if (!installs) return fail(std::move(installs).error());
    const DesktopInstall* install = find_install(*installs, install_id);
    if (!install) return fail(fmt::format("Profile not found: {}", install_id));
    if (install->is_running) return fail(fmt::format("Quit {} before deleting it", install->name));

    // The default install has no registry entry or launcher, so only its data folder can be
    // removed, and only after it matches the expected location component by component.
    if (install->kind == "default") {
        if (!delete_data)
            return fail(
                "The default install has nothing to remove but its data — enable 'erase data' "
                "to delete it.");
        auto expected = default_desktop_data_dir();
        if (!expected) return fail(std::move(expected).error());
        if (!paths::equal(Path(install->data_dir), Path(text_of(*expected))))
            return fail("Default data dir path mismatch — refusing to delete.");
        return remove_data_dir(*expected);
    }

    auto registry = load_registry();
    if (!registry) return fail(std::move(registry).error());
    RegistryProfile* entry = find_registry_profile(*registry, install->name);
    if (!entry) return fail(fmt::format("Profile \"{}\" not in registry", install->name));

    // Every check comes before the first removal, so a refused delete removes
    // nothing, and only the paths the name implies are ever removed.
    auto home = home_dir();
    if (!home) return fail(std::move(home).error());
    const Path apps = paths::join(*home, "Applications");
    const Path support = paths::join(*home, "Library/Application Support");

    std::optional<Path> launcher;
    if (install->launcher_path) {
        auto implied = default_app_path_for(install->name);
        if (!implied) return fail(std::move(implied).error());
        if (!is_implied_path(*install->launcher_path, *implied, apps))
            return fail("Profile launcher path mismatch — refusing to delete.");
        launcher = *implied;
    }
    // A missing Claude Code part (null) has no members.
    const std::optional<std::string> alias = text_member(entry->code, "aliasName");
    std::optional<Path> config_target;
    // The stored config folder is only checked and removed when data is erased; otherwise it stays
    // and its stored path is not examined.
    if (const auto stored = text_member(entry->code, "configDir"); stored && delete_data) {
        const Path implied = paths::join(*home, ".claude-" + sanitize_profile_name(install->name));
        if (!is_implied_path(*stored, implied, *home))
            return fail("Claude Code config dir path mismatch — refusing to delete.");
        // A missing folder comes back as none and is then skipped below.
        auto target = data_dir_removal_target(implied);
        if (!target) return fail(std::move(target).error());
        config_target = std::move(*target);
    }
    std::optional<Path> data_target;
    if (delete_data) {
        auto implied = default_data_dir_for(install->name);
        if (!implied) return fail(std::move(implied).error());
        if (!is_implied_path(install->data_dir, *implied, support))
            return fail("Profile data dir path mismatch — refusing to delete.");
        auto target = data_dir_removal_target(*implied);
        if (!target) return fail(std::move(target).error());
        data_target = std::move(*target);
    }

    // Removal order is launcher, alias, config folder, data folder; a failed removal returns
    // before the registry is saved, so the entry keeps both parts.
    if (launcher) TANDREL_TRY(remove_path(*launcher));
    // The alias removal's result is discarded, so a failure there stops nothing.
    if (alias) (void)remove_zsh_alias_line(*alias);
    if (config_target) TANDREL_TRY(remove_path(*config_target));
    if (data_target) TANDREL_TRY(remove_path(*data_target));

    // Both parts are cleared only after every removal succeeded; the alias was read from the code
    // part above, before it is set to null here.
    entry->desktop.reset();
    entry->code = nullptr;
    settle_registry_profile(*registry, *entry);
    return save_registry(*registry);
}

}  // namespace tandrel::profiles
