#pragma once
// The account and organisation a Claude Desktop data folder is signed in to,
// as Claude Desktop itself records them.

#include <optional>
#include <string>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

// "ownerAccountId" of cowork-enabled-cli-ops.json, trimmed; none when the file
// is missing, not JSON, or holds no non-empty text there. Fails with
// "Read {}: {}" only when the file exists but cannot be read.
Result<std::optional<std::string>> read_account_id(const paths::Path& data_dir);

// The organisation id in the first "url" of extensions-blocklist.json (the 36
// hex digits and hyphens after "/organizations/"); none when the file is
// missing or holds no such id. Fails like `read_account_id`.
Result<std::optional<std::string>> read_org_id(const paths::Path& data_dir);

}  // namespace tandrel::profiles
