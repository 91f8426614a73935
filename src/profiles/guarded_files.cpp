#include "profiles/guarded_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include <fmt/format.h>

#include "profiles/file_helpers.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {
namespace {

using paths::display;
using paths::Path;

constexpr std::array<std::string_view, 4> memory_file_names = {
    "CLAUDE.md", "AGENTS.md", "CLAUDE.local.md", "AGENTS.local.md"};

bool is_memory_file_name(std::string_view name) {
    for (auto m : memory_file_names)
        if (name == m) return true;
    return false;
}

bool is_profile_folder_name(std::string_view name) {
    return utf8::is_valid(name) && (name.starts_with(".claude") || name.starts_with(".codex"));
}

bool is_link(const Path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The atomic writer names its temporary file in its texts; the editor's user
// only knows the file they saved, so its failures name that file.
std::string write_failure_text(const Path& target, const std::string& error) {
    const auto name = paths::name(target);
    const auto parent = paths::parent(target);
    if (!name || !parent) return error;
    const Path temp = paths::join(*parent, "." + *name + ".tmp");
    for (const std::string& frame :
         {fmt::format("Write {}: ", display(temp)),
          fmt::format("Rename {} -> {}: ", display(temp), display(target))}) {
        if (error.starts_with(frame)) {
            ::unlink(temp.c_str());  // ours: the writer removes any stale one before it starts
            return fmt::format("Write {}: {}", display(target), error.substr(frame.size()));
        }
    }
    return error;
}

}  // namespace

Result<Path> guarded_file_path(std::string_view input) {
    auto home_env = home_dir();
    if (!home_env) return fail(std::move(home_env).error());
    const Path home = canonicalize(*home_env).value_or(*home_env);

    const Path given{std::string(input)};
    const auto parent = paths::parent(given);
    if (!parent) return fail("Path has no parent directory.");
    const auto name = paths::name(given);
    if (!name) return fail("Path has no file name.");
    auto canonical_parent = canonicalize(*parent);
    if (!canonical_parent)
        return fail(fmt::format("Resolve {}: {}", display(*parent), canonical_parent.error()));
    Path resolved = paths::join(*canonical_parent, *name);

    const auto inside_home = paths::strip_prefix(*canonical_parent, home);
    const auto relative =
        inside_home ? paths::components(inside_home->native()) : std::vector<paths::Component>{};
    if (!relative.empty() && is_profile_folder_name(relative.front().text)) return resolved;

    if (!is_memory_file_name(*name))
        return fail(fmt::format(
            "Refusing to touch {} — not inside a Claude/Codex profile directory.", display(given)));
    if (!inside_home)
        return fail(
            fmt::format("Refusing to touch {} — outside your home directory.", display(given)));
    for (const auto& c : relative) {
        if (c.text.starts_with('.') || !utf8::is_valid(c.text))
            return fail(
                fmt::format("Refusing to touch {} — inside a hidden directory.", display(given)));
    }
    if (is_link(resolved))
        return fail(fmt::format("Refusing to follow symlink {}.", display(resolved)));
    return resolved;
}

Result<std::string> read_text_file(std::string_view path) {
    auto resolved = guarded_file_path(path);
    if (!resolved) return fail(std::move(resolved).error());
    auto bytes = read_file_if_exists(*resolved);
    if (!bytes) return fail(fmt::format("Read {}: {}", display(*resolved), bytes.error()));
    if (!*bytes) return std::string();
    if (!utf8::is_valid(**bytes))
        return fail(fmt::format("Read {}: stream did not contain valid UTF-8", display(*resolved)));
    return std::move(**bytes);
}

Status write_text_file(std::string_view path, std::string_view content) {
    auto resolved = guarded_file_path(path);
    if (!resolved) return fail(std::move(resolved).error());
    if (is_link(*resolved))
        return fail(
            "This file is shared (a symlink) — un-share it first to edit it independently.");
    if (auto written = write_string_atomically(*resolved, content); !written)
        return fail(write_failure_text(*resolved, written.error()));
    return {};
}

Status delete_content_path(std::string_view path) {
    auto resolved = guarded_file_path(path);
    if (!resolved) return fail(std::move(resolved).error());
    return remove_path(*resolved);
}

}  // namespace tandrel::profiles
