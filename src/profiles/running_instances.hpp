#pragma once
// Which Claude Desktop and Codex data folders a running copy of the program
// uses right now, read afresh from the process table on every call. Nothing
// here fails: whatever goes wrong yields fewer folders.

#include <vector>

#include "profiles/path.hpp"

namespace tandrel::profiles {

using paths::Path;

// One entry per Claude Desktop main process, in process-table order
// (duplicates kept): its --user-data-dir value, or the default data folder for
// a process started without one. An empty flag value gives an empty path.
std::vector<Path> detect_running_data_dirs();

// The same for Codex; a process without a usable flag is placed by the first
// file it holds open in a "Codex" or "Codex-*" folder of Application Support.
std::vector<Path> detect_running_codex_data_dirs();

// The canonical form of the path, or the path itself when it has none.
Path canonical_or_self(const Path& p);

// Whether `data_dir` is one of `detected`, both sides canonicalised (the
// detected ones by the caller, once per listing). An empty detected path never
// matches.
bool is_running_in(const Path& data_dir, const std::vector<Path>& detected_canonical);

}  // namespace tandrel::profiles
