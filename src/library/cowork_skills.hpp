#pragma once
// Claude Desktop's Cowork skills plugin folder: a manifest.json that catalogues
// a profile's Cowork skills and a skills/ folder with one folder per skill,
// two levels below local-agent-mode-sessions/skills-plugin (a device folder,
// then an account folder; their names are not interpreted).

#include <optional>

#include <nlohmann/json.hpp>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::library {

// The account folder in use: of all `skills-plugin/<a>/<b>` folders (links
// followed) the most recently modified, the first listed on equal times. None
// without a skills-plugin folder or without such a folder in it.
Result<std::optional<paths::Path>> find_skills_combo_dir(const paths::Path& data_dir);

// The account folder's manifest.json as parsed; a missing or blank file reads
// as {"skills": []}. The value need not be an object.
Result<nlohmann::json> read_skills_manifest(const paths::Path& combo_dir);

}  // namespace tandrel::library
