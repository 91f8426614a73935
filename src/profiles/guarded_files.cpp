/*
 * Turns a path sent by the front end into the one file the editor may act on, and runs the read,
 * write and delete commands through that check. guarded_file_path resolves the parent folder but
 * leaves the name as given. It then admits anything whose first folder under the canonical home
 * starts with ".claude" or ".codex", or else a memory file under home that sits outside dotted
 * folders and is not a link. Each command calls it first and passes any refusal through unchanged.
 */
#include "profiles/guarded_files.hpp"

#include <unistd.h>

#include <array>

#include <fmt/format.h>

#include "profiles/file_helpers.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {
namespace {

using paths::display;
using paths::Path;

// The only names admitted outside a profile folder; the comparison is exact and case-sensitive.
constexpr std::array<std::string_view, 4> memory_file_names = {
    "CLAUDE.md", "AGENTS.md", "CLAUDE.local.md", "AGENTS.local.md"};

bool is_memory_file_name(std::string_view name) {
    for (auto m : memory_file_names)
        if (name == m) return true;
    return false;
}

// Only a prefix is tested, so ".claude-work" and ".codex" both qualify; text that is not valid
// UTF-8 never does.
bool is_profile_folder_name(std::string_view name) {
    return utf8::is_valid(name) && (name.starts_with(".claude") || name.starts_with(".codex"));
}
}  // namespace

Result<Path> guarded_file_path(std::string_view input) {
    auto home_env = home_dir();
    if (!home_env) return fail(std::move(home_env).error());
    // HOME is canonicalized so strip_prefix can match a parent reached through a link; when that
    // fails, the raw HOME text is compared instead.
    const Path home = canonicalize(*home_env).value_or(*home_env);

    const Path given{std::string(input)};
    const auto parent = paths::parent(given);
    if (!parent) return fail("Path has no parent directory.");
    const auto name = paths::name(given);
    if (!name) return fail("Path has no file name.");
    // A parent that cannot be resolved is refused here, and the cause is framed with the folder's
    // shown path.
    auto canonical_parent = canonicalize(*parent);
    if (!canonical_parent)
        return fail(fmt::format("Resolve {}: {}", display(*parent), canonical_parent.error()));
    Path resolved = paths::join(*canonical_parent, *name);

    // relative is empty when the parent lies outside home or is home itself. For example, with
    // home /Users/a and parent /Users/a/.claude/agents, the first component is ".claude" and the
    // path is admitted.
    const auto inside_home = paths::strip_prefix(*canonical_parent, home);
    const auto relative =
        inside_home ? paths::components(inside_home->native()) : std::vector<paths::Component>{};
    // Inside a profile folder any name is admitted, a link at the name included; write_text_file
    // refuses that link itself.
    if (!relative.empty() && is_profile_folder_name(relative.front().text)) return resolved;

    if (!is_memory_file_name(*name))
        return fail(fmt::format(
            "Refusing to touch {} — not inside a Claude/Codex profile directory.", display(given)));
    if (!inside_home)
        return fail(
            fmt::format("Refusing to touch {} — outside your home directory.", display(given)));
    // Every folder below home is checked: ~/proj/CLAUDE.md passes, ~/.config/CLAUDE.md is refused,
    // and so is a folder name that is not valid UTF-8.
    for (const auto& c : relative) {
        if (c.text.starts_with('.') || !utf8::is_valid(c.text))
            return fail(
                fmt::format("Refusing to touch {} — inside a hidden directory.", display(given)));
    }
    // This link check covers only the memory-file route; profile-folder paths have already
    // returned.
    if (root_is_symlinked(resolved))
        return fail(fmt::format("Refusing to follow symlink {}.", display(resolved)));
    return resolved;
}

Result<std::string> read_text_file(const std::string& path) {
    auto resolved = guarded_file_path(path);
    if (!resolved) return fail(std::move(resolved).error());
    auto bytes = read_file_if_exists(*resolved);
    if (!bytes) return fail(fmt::format("Read {}: {}", display(*resolved), bytes.error()));
    // A missing file yields empty text, not an error, so the editor can open a file that does not
    // exist yet.
    if (!*bytes) return std::string();
    if (!utf8::is_valid(**bytes))
        return fail(fmt::format("Read {}: stream did not contain valid UTF-8", display(*resolved)));
    return std::move(**bytes);
}

Status write_text_file(const std::string& path, const std::string& content) {
    auto resolved = guarded_file_path(path);
    if (!resolved) return fail(std::move(resolved).error());
    // The link check is repeated because profile-folder paths skip it in guarded_file_path.
    if (root_is_symlinked(*resolved))
        return fail(
            "This file is shared (a symlink) — un-share it first to edit it independently.");
    // Through a temporary sibling and a rename, so a failed save keeps the old
    // text; the message names the file the user saved, not the temporary.
    if (auto written = replace_file_atomically(*resolved, content); !written) {
        // The temporary is the writer's own name (it clears a stale one before
        // it starts), so none is left in the user's folder.
        if (const auto name = paths::name(*resolved))
            ::unlink(paths::join(*paths::parent(*resolved), "." + *name + ".tmp").c_str());
        // The cause is framed with the resolved path the user saved to.
        return fail(fmt::format("Write {}: {}", display(*resolved), written.error()));
    }
    return {};
}

Status delete_content_path(const std::string& path) {
    auto resolved = guarded_file_path(path);
    if (!resolved) return fail(std::move(resolved).error());
    // Nothing is followed: for a link only the link goes, and a missing entry is success.
    return remove_path(*resolved);
}

}  // namespace tandrel::profiles
