#pragma once
// Claude Desktop extensions: one opaque folder per extension under
// "Claude Extensions" and an optional settings file per extension under
// "Claude Extensions Settings". Nothing inside either is ever parsed.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::library {

struct ExtensionEntry {
    std::string id;             // the folder's name (invalid UTF-8 replaced)
    bool has_settings = false;  // `Claude Extensions Settings/<id>.json` exists (links followed)
};

// (extension folder, settings file) of an id, joined without any check.
std::pair<paths::Path, paths::Path> extension_paths(const paths::Path& data_dir,
                                                    std::string_view id);

// The real extension folders of a data folder (a linked one is not listed), in
// byte order of the id. A missing "Claude Extensions" gives an empty list.
Result<std::vector<ExtensionEntry>> list_extensions_in_dir(const paths::Path& data_dir);

}  // namespace tandrel::library
