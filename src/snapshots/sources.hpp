#pragma once
// What a snapshot captures: one source per install of the three outside
// programs, then the registry and Claude Code's global file.

#include <functional>
#include <string>
#include <vector>

#include "profiles/file_helpers.hpp"
#include "profiles/installs.hpp"

namespace tandrel::snapshots {

struct BackupSource {
    std::string kind;  // "code", "codex", "desktop" or "global"
    std::string install_id;
    std::string install_name;
    Path root;
    std::vector<std::string> items;  // names under root, in capture order
};

// Where a snapshot takes its sources from. The application lists the installs
// (`installed_backup_sources`); tests hand in their own lists.
using SourceLister = std::function<Result<std::vector<BackupSource>>()>;

// The item names captured per kind, in capture order.
const std::vector<std::string>& code_items();
const std::vector<std::string>& codex_items();
const std::vector<std::string>& desktop_items();

// Every item name any source captures; a restore refuses other names.
bool is_captured_item(std::string_view name);

// The sources of one snapshot from the results of the three install listings,
// in capture order: every Claude Code install, every Codex home, every Claude
// Desktop install, then the global sources. A listing that failed leaves its
// group out without an error; only the global sources can fail the call.
Result<std::vector<BackupSource>> backup_sources(
    const Result<std::vector<profiles::CodeInstall>>& code,
    const Result<std::vector<profiles::CodexCol>>& codex,
    const Result<std::vector<profiles::DesktopInstall>>& desktop);

// `backup_sources` over the application's own listings, each called once.
Result<std::vector<BackupSource>> installed_backup_sources();

// The two global sources, appended after the installs: the registry folder
// (its error, such as "HOME is not set", fails the snapshot) and, only while
// `HOME` is set, the home folder's ".claude.json".
Status append_global_sources(std::vector<BackupSource>& sources);

}  // namespace tandrel::snapshots
