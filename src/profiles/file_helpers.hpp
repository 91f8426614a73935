#pragma once
// Stateless file and path helpers that every subsystem builds on. Each one that
// can fail returns the user-facing error text ("Read {}: {}").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "profiles/clock.hpp"
#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel {

using paths::Path;

// `HOME`, or "HOME is not set".
Result<Path> home_dir();

// `XDG_CONFIG_HOME` when set and not empty, else `HOME`/.config; fails with
// "HOME is not set" without `HOME`, whatever `XDG_CONFIG_HOME` says.
Result<Path> config_home();

// "~/rest" becomes `HOME` joined with rest; anything else comes back unchanged.
Path expand_tilde(std::string_view text);

// The system's real path; fails with the cause only (no frame).
Result<Path> canonicalize(const Path& p);

// The canonical path, else the canonical parent joined with the name.
std::optional<Path> real_dir_of(const Path& p);

// Removes what stands at the path without following it (a folder with its
// tree, a link as a link). Nothing there is success.
Status remove_path(const Path& p);

// Makes `to` a copy of the tree at `from` (which may be a link to a folder):
// links are re-created with their text, files copied with their permission
// bits. Existing entries of `to` are merged into, never removed; a link that
// stands where a file or folder is copied is replaced, never written through.
Status copy_dir_recursive(const Path& from, const Path& to);

// Copies a regular file's bytes and permission bits over `to` (a link at `to`
// is replaced). Fails with the cause only.
Status copy_regular_file(const Path& from, const Path& to);

// Mode of a file the atomic writers create where none stood before.
enum class NewFileMode { standard, private_to_user };

// Replace the file at `target` through ".<name>.tmp" beside it, fsync and a
// rename: a crash leaves the old or the new file, never a torn one. The new
// file keeps the mode of the one it replaces; a link at `target` is replaced
// by the file while its own target stays as it was.
Status write_string_atomically(const Path& target, std::string_view text,
                               NewFileMode mode = NewFileMode::standard);
// The same replacement; a failure gives the system's cause alone, for callers
// that frame it in their own words ("Write registry: {}").
Status replace_file_atomically(const Path& target, std::string_view text,
                               NewFileMode mode = NewFileMode::standard);
Status write_json_atomically(const Path& target, const nlohmann::json& value,
                             NewFileMode mode = NewFileMode::standard);
Status write_json_atomically(const Path& target, const nlohmann::ordered_json& value,
                             NewFileMode mode = NewFileMode::standard);

// Two-space pretty JSON, keys as the value holds them, no final line break;
// invalid UTF-8 in strings is replaced, never thrown.
std::string pretty_json(const nlohmann::json& value);
std::string pretty_json(const nlohmann::ordered_json& value);

// Reads a whole file; fails with the cause only.
Result<std::string> read_file_bytes(const Path& p);

// Reads a whole file; none when nothing stands at the path (ENOENT). Fails with
// the cause only.
Result<std::optional<std::string>> read_file_if_exists(const Path& p);

// A missing or blank file reads as an empty object; the value need not be one.
Result<nlohmann::json> read_json_file_or_empty(const Path& p);

// The parser's own description of a fault, without the library's prefix.
std::string json_error_text(const std::exception& e);

// "<parent>/.tandrel-<tag>-tmp-<name>"; creates nothing.
Path sibling_temp(const Path& p, std::string_view tag);

// The entry itself (not followed) is a regular file.
bool is_real_file(const Path& p);

// The entry itself is a symbolic link, dangling or not.
bool root_is_symlinked(const Path& p);

// Something stands at the path once links are followed; a dangling link is
// nothing.
bool exists_following_links(const Path& p);

// The entry is a link whose text, as stored or joined to the link's folder,
// equals `expected` component by component. Nothing is resolved.
bool path_points_to(const Path& link, const Path& expected);

// Non-empty, no "/" or "\", neither "." nor "..".
bool safe_project_id(std::string_view id);

// The folder a relative link text is read against: the link's parent, or "/"
// when the link path has none.
Path link_base(const Path& link);

// The file a save through `p` lands in: a link at `p` (or a chain of them, up
// to 40) is followed, so the link stays and the file it names is replaced.
// Stops at the first entry that is not a readable link, which may be missing.
Path link_chain_end(Path p);

}  // namespace tandrel
