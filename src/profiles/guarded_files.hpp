#pragma once
// The text-file commands of the content editor and the one check that every
// path from the front end passes before a file is read, written or deleted.
//
// A path is admitted when its canonical parent lies in a profile folder
// (a first component under the home folder that begins with ".claude" or
// ".codex"), or when it names a memory file (CLAUDE.md, AGENTS.md,
// CLAUDE.local.md, AGENTS.local.md) under the home folder, outside hidden
// folders, that is not itself a link. The parent is resolved, the name is
// not: a link in the last place stays visible to the checks and to the
// commands, which never follow it when they write or delete.

#include <string>
#include <string_view>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

// The path to act on (canonical parent joined with the name), or the refusal.
Result<paths::Path> guarded_file_path(std::string_view input);

// The file's text; a file that does not exist reads as "".
Result<std::string> read_text_file(const std::string& path);

// Replaces the file's whole content through a temporary sibling and a rename,
// so a failed write leaves the old text. A link at the path is refused (the
// file is shared); a path through a linked folder writes the one real file.
Status write_text_file(const std::string& path, const std::string& content);

// Removes the file, folder or link at the path without following it; nothing
// there is success.
Status delete_content_path(const std::string& path);

}  // namespace tandrel::profiles
