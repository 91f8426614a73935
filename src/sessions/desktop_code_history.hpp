#pragma once
// The figures of a Claude Desktop code-panel store,
// `<data folder>/claude-code-sessions/<device id>/<workspace id>/local_*.json`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "profiles/path.hpp"
#include "profiles/result.hpp"
#include "sessions/desktop_sessions.hpp"

namespace tandrel::sessions {

struct DesktopCodeHistoryStat {
    bool present = false;  // the store is a folder (a link to one counts)
    std::uint32_t session_count = 0;
    std::uint64_t total_bytes = 0;
    std::int64_t last_activity_ms = 0;
    std::vector<std::string> recent_cwds;  // up to 5, most recently active first
    std::optional<DesktopCodeWorkspaceRef> primary_workspace;
};

void to_json(nlohmann::ordered_json& j, const DesktopCodeHistoryStat& s);

// Counts the records of the store `store` (normally
// `<data_dir>/claude-code-sessions`); the data folder gives the signed-in
// workspace. A missing store, a dangling link or a file gives the empty
// figures. Fails with the identity readers' texts, "Inspect {}: {}" or
// "Read {}: {}" for the store itself; everything below it is passed over when
// it cannot be read.
Result<DesktopCodeHistoryStat> scan_desktop_code_history_with_data_dir(const paths::Path& data_dir,
                                                                       const paths::Path& store);

}  // namespace tandrel::sessions
