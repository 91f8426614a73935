#pragma once
// Claude Desktop's session records: one JSON file per session of its code
// panel (`claude-code-sessions/<device id>/<workspace id>/local_*.json`) and of
// its Cowork agent mode (`local-agent-mode-sessions/<a>/<b>/local_*.json`).
// Nothing here writes, and a record that cannot be read contributes nothing.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "profiles/path.hpp"
#include "profiles/result.hpp"
#include "sessions/local_session.hpp"

namespace tandrel::sessions {

// The signed-in workspace of a data folder: the account id names the device
// folder and the organisation id the workspace folder of the code panel.
struct DesktopCodeWorkspaceRef {
    std::string device_id;
    std::string workspace_id;

    bool operator==(const DesktopCodeWorkspaceRef&) const = default;
};

void to_json(nlohmann::ordered_json& j, const DesktopCodeWorkspaceRef& w);

// One session record; none when the file cannot be read, is not JSON or has
// no text "sessionId".
std::optional<LocalSession> parse_local_session(const paths::Path& record);

// Every record `<root>/<a>/<b>/local_*.json` (a and b folders, links
// followed, a not "skills-plugin"), in listing order. Never fails: what
// cannot be listed or read is passed over.
std::vector<LocalSession> scan_sessions_under(const paths::Path& root);

// The account and organisation ids of the data folder when both are present.
// An account id that cannot serve as one folder name counts as absent.
Result<std::optional<DesktopCodeWorkspaceRef>> read_workspace_identity(const paths::Path& data_dir);

// `<data folder>/claude-code-sessions/<device_id>/<workspace_id>`, unchecked.
paths::Path desktop_code_workspace_path(const paths::Path& data_dir,
                                        const DesktopCodeWorkspaceRef& workspace);

}  // namespace tandrel::sessions
