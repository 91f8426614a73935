/*
 * Locates the Cowork skills account folder and reads its manifest. find_skills_combo_dir walks the
 * two levels under skills-plugin, following links, and keeps the account folder with the greatest
 * modification time. read_skills_manifest reads manifest.json from a folder such as that one. A
 * missing skills-plugin folder or manifest is an empty answer, not an error. Other read problems
 * become messages that name the path.
 */
#include "library/cowork_skills.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "profiles/dir_listing.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/os_error.hpp"
#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::library {

using paths::display;
using paths::join;
using paths::Path;

namespace {

// Compared seconds first, then nanoseconds, by the defaulted <=>.
struct Stamp {
    long long sec = 0;
    long long nsec = 0;
    auto operator<=>(const Stamp&) const = default;
};

Stamp modified_at(const Path& p) {
    struct stat st;
    // A folder that cannot be stat'ed gets the zero stamp. It still becomes best when nothing was
    // picked before it.
    if (::stat(p.c_str(), &st) != 0) return {};
    return {static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec)};
}

nlohmann::json empty_catalogue() {
    return nlohmann::json{{"skills", nlohmann::json::array()}};
}

}  // namespace

Result<std::optional<Path>> find_skills_combo_dir(const Path& data_dir) {
    const Path base = join(data_dir, "local-agent-mode-sessions/skills-plugin");
    const DirListing devices = list_dir(base);
    if (!devices.opened()) {
        // No skills-plugin folder means no account folder, not a failure.
        if (devices.open_error == ENOENT) return std::optional<Path>();
        return fail(fmt::format("Read {}: {}", display(base), os_cause(devices.open_error)));
    }
    if (devices.entry_error)
        return fail(fmt::format("Read skills-plugin entry: {}", os_cause(devices.entry_error)));

    std::optional<Path> best;
    Stamp best_stamp;
    for (const auto& device : devices.names) {
        const Path device_dir = join(base, device);
        if (!is_dir_followed(device_dir)) continue;
        const DirListing accounts = list_dir(device_dir);
        // A device folder that cannot be opened is skipped. One whose listing broke off midway
        // fails the whole search.
        if (!accounts.opened()) continue;
        if (accounts.entry_error)
            return fail(
                fmt::format("Read skills-plugin inner: {}", os_cause(accounts.entry_error)));
        for (const auto& account : accounts.names) {
            const Path account_dir = join(device_dir, account);
            if (!is_dir_followed(account_dir)) continue;
            const Stamp stamp = modified_at(account_dir);
            // Strict > keeps the first listed among equal stamps.
            if (!best || stamp > best_stamp) {
                best = account_dir;
                best_stamp = stamp;
            }
        }
    }
    return best;
}

Result<nlohmann::json> read_skills_manifest(const Path& combo_dir) {
    const Path file = join(combo_dir, "manifest.json");
    auto bytes = read_file_if_exists(file);
    if (!bytes) return fail(fmt::format("Read {}: {}", display(file), bytes.error()));
    // An absent manifest reads as the empty catalogue.
    if (!*bytes) return empty_catalogue();
    const std::string& text = **bytes;
    // UTF-8 is checked before parsing, so an invalid file gets this message instead of a parse
    // error.
    if (!utf8::is_valid(text))
        return fail(fmt::format("Read {}: stream did not contain valid UTF-8", display(file)));
    // A manifest of only white space also reads as empty.
    if (unicode::trim(text).empty()) return empty_catalogue();
    try {
        // Any JSON value is returned, object or not. A parse exception becomes a message naming
        // the file.
        return nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        return fail(fmt::format("Parse {}: {}", display(file), json_error_text(e)));
    }
}

}  // namespace tandrel::library
