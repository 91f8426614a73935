/*
 * Creates, launches and deletes Codex profiles, each one a data folder, a CODEX_HOME folder, a
 * launcher app and the codex part of a registry entry. Before anything is created or launched,
 * ensure_codex_file_auth_backend edits that home's config.toml. Every public function gathers and
 * checks its paths and registry state before it touches the disk. Deletion removes only paths that
 * it derives again from the profile's name. The registry is saved last, so it records a change
 * only after the file steps before it have succeeded.
 */
#include "profiles/codex_lifecycle.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "platform/run_command.hpp"
#include "platform/system_tools.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/install_locations.hpp"
#include "profiles/launchers.hpp"
#include "profiles/os_error.hpp"
#include "profiles/profile_lifecycle.hpp"
#include "profiles/profile_names.hpp"
#include "profiles/registry.hpp"
#include "profiles/toml_edit.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {

namespace fs = std::filesystem;
using platform::run_command;
using platform::system_tools;

namespace {

// The top-level TOML key whose value must be the string "file".
constexpr std::string_view kCredentialsKey = "cli_auth_credentials_store";

// Registry fields and CodexInstall hold text, so paths are turned into UTF-8; any bytes that are
// not valid UTF-8 are replaced.
std::string text_of(const Path& p) {
    return utf8::lossy(p.native());
}

}  // namespace

Status ensure_codex_file_auth_backend(const Path& codex_home) {
    const Path config = paths::join(codex_home, "config.toml");
    auto bytes = read_file_if_exists(config);
    if (!bytes) return fail(fmt::format("Read {}: {}", paths::display(config), bytes.error()));
    // A missing file reads as the empty document, so the key becomes its only content.
    std::string text = bytes->value_or(std::string());
    // Never replace a file we could not read as text by one holding only our key.
    if (!utf8::is_valid(text))
        return fail(
            fmt::format("Read {}: stream did not contain valid UTF-8", paths::display(config)));

    auto doc = toml_edit::Document::parse(std::move(text));
    if (!doc) return fail(fmt::format("Parse {}: {}", paths::display(config), doc.error()));
    // When the key already holds "file", the function returns without writing, so the file's
    // timestamp and bytes stay untouched.
    if (toml_edit::top_level_value(*doc, kCredentialsKey) == nlohmann::json("file")) return {};

    // The value is passed as TOML source text, hence the quotes inside the literal.
    auto updated = toml_edit::set_top_level_value(*doc, kCredentialsKey, {"\"file\""});
    if (!updated) return fail(std::move(updated).error());

    std::error_code ec;
    // The home may not exist yet on the first launch of a profile or of the default install.
    fs::create_directories(codex_home, ec);
    if (ec) return fail(fmt::format("Create {}: {}", paths::display(codex_home), os_cause(ec)));
    return write_string_atomically(config, *updated);
}

Result<CodexInstall> create_codex_profile(const std::string& typed) {
    // The sanitized name is what every path, the registry key and the install id derive from. Text
    // that sanitizes to nothing is refused.
    const std::string name = sanitize_profile_name(typed);
    if (name.empty()) return fail("Profile name cannot be empty");

    // The lookup can fail, or it can succeed with no app found; each case has its own message.
    auto app = find_codex_app();
    if (!app) return fail(std::move(app).error());
    if (!*app) return fail("Codex.app was not found in /Applications or ~/Applications");

    auto data_dir = codex_data_dir_for(name);
    if (!data_dir) return fail(std::move(data_dir).error());
    auto home = codex_home_dir_for(name);
    if (!home) return fail(std::move(home).error());
    auto default_home = codex_home_dir();
    if (!default_home) return fail(std::move(default_home).error());
    // If the profile's home resolved to ~/.codex, the profile would share the default install's
    // credentials, and a later delete of its data would target that folder.
    if (paths::equal(*home, *default_home))
        return fail("Refusing to use the default ~/.codex directory");

    auto launcher = codex_launcher_path_for(name);
    if (!launcher) return fail(std::move(launcher).error());
    auto registry = load_registry();
    if (!registry) return fail(std::move(registry).error());
    // Only an entry that already has a codex part counts as a duplicate. An entry holding other
    // parts gets a codex part added to it.
    if (const RegistryProfile* entry = find_registry_profile(*registry, name);
        entry && entry->has_codex())
        return fail(fmt::format("Codex profile \"{}\" already exists", name));

    // All lookups and checks come first. From here on each step changes the disk, and a failure
    // leaves the earlier steps in place.
    std::error_code ec;
    fs::create_directories(*data_dir, ec);
    if (ec) return fail("Create Codex profile data dir: " + os_cause(ec));
    fs::create_directories(*home, ec);
    if (ec) return fail("Create Codex profile home: " + os_cause(ec));

    TANDREL_TRY(ensure_codex_file_auth_backend(*home));
    TANDREL_TRY(compile_launcher_app(name, *data_dir, *launcher, **app, *home));

    nlohmann::json codex = {
        {"dataDir", text_of(*data_dir)},
        {"codexHome", text_of(*home)},
        {"launcherPath", text_of(*launcher)},
        {"codexAppPath", text_of(**app)},
    };
    // The registry is written only after the folders and the launcher exist, so a failed create
    // leaves no codex part pointing at missing files.
    put_registry_part(*registry, name, RegistryPart::codex, std::move(codex));
    TANDREL_TRY(save_registry(*registry));

    // The returned install describes the new profile without listing installs again; it is not
    // running yet.
    return CodexInstall{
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

Status launch_codex_install(const std::string& install_id) {
    auto installs = list_codex_installs();
    if (!installs) return fail(std::move(installs).error());
    const CodexInstall* install = find_install(*installs, install_id);
    if (!install) return fail(fmt::format("Codex install not found: {}", install_id));

    // The macOS open tool: -n starts a new instance even when Codex is already running, --env sets
    // CODEX_HOME for that instance only, and --args passes the data folder to the app itself.
    const Path open = system_tools().open;
    if (install->kind == "default") {
        if (!install->app_path) return fail("Default Codex app path is missing");
        // The default app opens even when its config.toml cannot be fixed.
        if (auto home = codex_home_dir()) (void)ensure_codex_file_auth_backend(*home);
        return run_command({open, {"-n", "-a", *install->app_path}, std::nullopt}, "Launch Codex");
    }

    if (!install->app_path) return fail("Codex app path is missing");
    // The home is derived from the name rather than taken from the listing, so every launch uses
    // the path that create would use.
    auto home = codex_home_dir_for(install->name);
    if (!home) return fail(std::move(home).error());
    std::error_code ec;
    fs::create_directories(*home, ec);
    if (ec) return fail("Create Codex profile home: " + os_cause(ec));
    // For a profile, unlike the default install, a failure to set file credentials stops the
    // launch.
    TANDREL_TRY(ensure_codex_file_auth_backend(*home));
    heal_codex_launcher(*install, *home);
    return run_command({open,
                        {"-n", "-a", *install->app_path, "--env", "CODEX_HOME=" + home->native(),
                         "--args", "--user-data-dir=" + install->data_dir},
                        std::nullopt},
                       "Launch Codex profile");
}

Status delete_codex_profile(const std::string& install_id, bool delete_data) {
    auto installs = list_codex_installs();
    if (!installs) return fail(std::move(installs).error());
    const CodexInstall* install = find_install(*installs, install_id);
    if (!install) return fail(fmt::format("Codex profile not found: {}", install_id));
    if (install->is_running)
        return fail(fmt::format("Quit Codex {} before deleting it", install->name));

    // The default install has no launcher or registry entry of its own, so only its data can be
    // erased.
    if (install->kind == "default") {
        if (!delete_data)
            return fail(
                "The default Codex install has nothing to remove but its data — enable 'erase "
                "data' to delete it.");
        auto columns = codex_profile_columns();
        if (!columns) return fail(std::move(columns).error());
        // Two or more entries from codex_profile_columns make this a refusal: the message's reason
        // is that the other Codex profiles still share ~/.codex.
        if (columns->size() >= 2)
            return fail(
                "~/.codex is shared by all Codex profiles — delete the other Codex profiles "
                "before erasing the default.");
        auto expected = default_codex_desktop_data_dir();
        if (!expected) return fail(std::move(expected).error());
        // The recorded data folder must be the expected default one, so a listing that points
        // elsewhere removes nothing.
        if (!paths::equal(Path(install->data_dir), Path(text_of(*expected))))
            return fail("Default Codex data dir path mismatch — refusing to delete.");
        auto home = codex_home_dir();
        if (!home) return fail(std::move(home).error());
        // data_dir_removal_target can succeed with nothing to remove; that path is then skipped.
        auto data_target = data_dir_removal_target(*expected);
        if (!data_target) return fail(std::move(data_target).error());
        auto home_target = data_dir_removal_target(*home);
        if (!home_target) return fail(std::move(home_target).error());
        if (*data_target) TANDREL_TRY(remove_path(**data_target));
        if (*home_target) TANDREL_TRY(remove_path(**home_target));
        return {};
    }

    auto registry = load_registry();
    if (!registry) return fail(std::move(registry).error());
    RegistryProfile* entry = find_registry_profile(*registry, install->name);
    if (!entry) return fail(fmt::format("Codex profile \"{}\" not in registry", install->name));

    // Every check comes before the first removal, so a refused delete removes
    // nothing, and only the paths the name implies are ever removed.
    auto user_home = home_dir();
    if (!user_home) return fail(std::move(user_home).error());
    std::optional<Path> launcher;
    if (install->launcher_path) {
        auto implied = codex_launcher_path_for(install->name);
        if (!implied) return fail(std::move(implied).error());
        // The recorded launcher must match the path implied by the name, checked against
        // ~/Applications. The implied path, not the recorded one, is what gets removed.
        if (!is_implied_path(*install->launcher_path, *implied,
                             paths::join(*user_home, "Applications")))
            return fail("Codex profile launcher path mismatch — refusing to delete.");
        launcher = *implied;
    }
    std::optional<Path> data_target;
    std::optional<Path> home_target;
    if (delete_data) {
        auto implied = codex_data_dir_for(install->name);
        if (!implied) return fail(std::move(implied).error());
        // The same check applies to the data folder, against ~/Library/Application Support.
        if (!is_implied_path(install->data_dir, *implied,
                             paths::join(*user_home, "Library/Application Support")))
            return fail("Codex profile data dir path mismatch — refusing to delete.");
        auto data = data_dir_removal_target(*implied);
        if (!data) return fail(std::move(data).error());
        data_target = std::move(*data);
        auto profile_home = codex_home_dir_for(install->name);
        if (!profile_home) return fail(std::move(profile_home).error());
        auto default_home = codex_home_dir();
        if (!default_home) return fail(std::move(default_home).error());
        // A profile home that resolves to ~/.codex is left in place, because the default install
        // and other profiles use it.
        if (!paths::equal(*profile_home, *default_home)) {
            auto home = data_dir_removal_target(*profile_home);
            if (!home) return fail(std::move(home).error());
            home_target = std::move(*home);
        }
    }

    // Launcher, data, then home. A failure here returns before the registry is touched, so the
    // entry keeps its codex part while some of the files are already gone.
    if (launcher) TANDREL_TRY(remove_path(*launcher));
    if (data_target) TANDREL_TRY(remove_path(*data_target));
    if (home_target) TANDREL_TRY(remove_path(*home_target));

    // Clearing the part comes before settle_registry_profile, which is handed the entry with no
    // codex part.
    entry->codex = nullptr;
    settle_registry_profile(*registry, *entry);
    return save_registry(*registry);
}

}  // namespace tandrel::profiles
