/*
 * Derives the per-user folders and launcher paths of the Claude, Claude Code and Codex programs
 * from HOME, and finds their installed apps. under_home joins fixed parts onto HOME, so every path
 * routine except a CODEX_HOME override fails only with HOME's own error. The app finders test
 * fixed candidates in a set order with links followed. When no fixed Codex candidate exists,
 * mdfind is run under a time limit, and its hits are kept only if they resolve into one of the two
 * applications folders.
 */
#include "profiles/install_locations.hpp"

#include <chrono>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "platform/process.hpp"
#include "platform/system_tools.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/profile_names.hpp"
#include "profiles/text_lines.hpp"
#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {

namespace {

// These identifiers are joined with "||" into one Spotlight query, so a single mdfind run covers
// all three.
constexpr std::string_view kCodexBundleIds[] = {"com.openai.codex", "com.openai.chat",
                                                "com.openai.chatgpt"};

// Spotlight normally answers at once; a stuck search must not freeze the
// install list that waits for it, so it counts as finding nothing.
constexpr std::chrono::seconds kSpotlightTimeLimit{10};

// The HOME failure comes back unchanged; parts are joined in order, so {"Library", "Application
// Support", "Claude"} gives $HOME/Library/Application Support/Claude.
Result<Path> under_home(std::initializer_list<std::string_view> parts) {
    auto home = home_dir();
    if (!home) return home;
    Path p = *home;
    for (const std::string_view part : parts) p = paths::join(p, part);
    return p;
}

// Candidates are tested in the order given and the first wins; a dangling link does not count as
// existing.
std::optional<Path> first_existing(std::initializer_list<Path> candidates) {
    for (const Path& c : candidates)
        if (exists_following_links(c)) return c;
    return std::nullopt;
}

// For example, the first two identifiers give "kMDItemCFBundleIdentifier == 'com.openai.codex' ||
// kMDItemCFBundleIdentifier == 'com.openai.chat'".
std::string spotlight_query() {
    std::string query;
    for (const std::string_view id : kCodexBundleIds) {
        if (!query.empty()) query += " || ";
        query += fmt::format("kMDItemCFBundleIdentifier == '{}'", id);
    }
    return query;
}

// Spotlight also indexes mounted volumes and downloads; the app a launcher
// will start is taken only from the two applications folders, links resolved.
bool lies_in_an_applications_folder(const Path& hit, const Path& user_apps) {
    const auto real_hit = canonicalize(hit);
    // A hit that cannot be resolved is rejected.
    if (!real_hit) return false;
    for (const Path& folder : {platform::applications_root(), user_apps}) {
        const auto real_folder = canonicalize(folder);
        // Both sides are canonical, so an app reached through a link still counts. The folder
        // itself is excluded, and a folder that cannot be resolved is skipped.
        if (real_folder && paths::starts_with(*real_hit, *real_folder) &&
            !paths::equal(*real_hit, *real_folder))
            return true;
    }
    return false;
}

std::optional<Path> spotlight_codex_app(const Path& user_apps) {
    // The whole query travels as one argument to mdfind.
    auto outcome = platform::run_process(
        {platform::system_tools().mdfind, {spotlight_query()}, kSpotlightTimeLimit});
    // The exit status and error output say nothing we use: hits count.
    if (!outcome || outcome->end == platform::ProcessOutcome::End::timed_out) return std::nullopt;
    // The output is decoded lossily and trimmed line by line. The first line that ends in ".app",
    // exists and lies in an applications folder wins, so mdfind's own order decides between
    // several hits.
    for (const std::string& line : split_lines(utf8::lossy(outcome->out))) {
        const Path hit(std::string(unicode::trim(line)));
        if (paths::extension(hit) == "app" && exists_following_links(hit) &&
            lies_in_an_applications_folder(hit, user_apps))
            return hit;
    }
    return std::nullopt;
}

}  // namespace

Result<Path> default_desktop_data_dir() {
    return under_home({"Library", "Application Support", "Claude"});
}

Result<Path> default_code_config_dir() {
    return under_home({".claude"});
}

Result<Path> claude_code_config_path() {
    return under_home({".claude.json"});
}

Result<Path> default_codex_desktop_data_dir() {
    return under_home({"Library", "Application Support", "Codex"});
}

Result<Path> codex_home_dir() {
    const char* codex_home = std::getenv("CODEX_HOME");
    // An unset, empty or non-UTF-8 CODEX_HOME falls back to ~/.codex. When it is used, HOME is
    // never read, so this can succeed without HOME.
    if (codex_home && *codex_home && utf8::is_valid(codex_home)) return Path(codex_home);
    return under_home({".codex"});
}

Result<Path> default_data_dir_for(std::string_view name) {
    // The name is title-cased but not sanitized, so its characters reach the folder name as they
    // are.
    return under_home({"Library", "Application Support", "Claude-" + title_case(name)});
}

Result<Path> default_app_path_for(std::string_view name) {
    return under_home({"Applications", "Claude " + title_case(name) + ".app"});
}

Result<Path> codex_data_dir_for(std::string_view name) {
    return under_home({"Library", "Application Support", "Codex-" + title_case(name)});
}

Result<Path> codex_launcher_path_for(std::string_view name) {
    return under_home({"Applications", "Codex " + title_case(name) + ".app"});
}

Result<Path> codex_home_dir_for(std::string_view name) {
    // Unlike the four routines above, this one sanitizes the name instead of title-casing it.
    return under_home({".codex-" + sanitize_profile_name(name)});
}

Result<std::optional<Path>> find_claude_app() {
    auto home = home_dir();
    if (!home) return fail(std::move(home).error());
    const Path apps = platform::applications_root();
    // ~/Applications is built from HOME as given, without resolving it.
    const Path user_apps = paths::join(*home, "Applications");
    return first_existing({paths::join(apps, "Claude.app"), paths::join(user_apps, "Claude.app")});
}

Result<std::optional<Path>> find_codex_app() {
    auto home = home_dir();
    if (!home) return fail(std::move(home).error());
    const Path apps = platform::applications_root();
    const Path user_apps = paths::join(*home, "Applications");
    // The system folder is tried before the user's for each name, and Codex.app before
    // ChatGPT.app.
    if (auto fixed = first_existing(
            {paths::join(apps, "Codex.app"), paths::join(user_apps, "Codex.app"),
             paths::join(apps, "ChatGPT.app"), paths::join(user_apps, "ChatGPT.app")}))
        return fixed;
    // Spotlight runs only when none of the four fixed candidates exists.
    return spotlight_codex_app(user_apps);
}

}  // namespace tandrel::profiles
