/*
 * Reads Claude Desktop session records and never writes. parse_local_session turns one file into a
 * LocalSession, and scan_sessions_under applies it to every record two folder levels down. The
 * workspace helpers take the signed-in device and workspace ids from the data folder and join them
 * into the folder they name.
 */
#include "sessions/desktop_sessions.hpp"

#include "profiles/desktop_identity.hpp"
#include "profiles/dir_listing.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/utf8.hpp"
#include "sessions/record_fields.hpp"

namespace tandrel::sessions {

using paths::join;
using paths::Path;

void to_json(nlohmann::ordered_json& j, const DesktopCodeWorkspaceRef& w) {
    j = nlohmann::ordered_json::object();
    j["device_id"] = w.device_id;
    j["workspace_id"] = w.workspace_id;
}

// A record must be a JSON object with a text sessionId, and every other member is optional. The
// last activity defaults to the creation time, so {"sessionId":"s","createdAt":500} gives 500 for
// both.
std::optional<LocalSession> parse_local_session(const Path& record) {
    const auto doc = read_json_record(record);
    if (!doc || !doc->is_object()) return std::nullopt;
    auto id = text_member(*doc, "sessionId");
    if (!id) return std::nullopt;
    LocalSession s;
    s.session_id = std::move(*id);
    s.created_at_ms = i64_member(*doc, "createdAt").value_or(0);
    s.last_activity_ms = i64_member(*doc, "lastActivityAt").value_or(s.created_at_ms);
    s.title = text_member(*doc, "title");
    s.cwd = text_member(*doc, "cwd");
    s.process_name = text_member(*doc, "processName");
    s.model = text_member(*doc, "model");
    s.account_name = text_member(*doc, "accountName");
    s.email_address = text_member(*doc, "emailAddress");
    return s;
}

std::vector<LocalSession> scan_sessions_under(const Path& root) {
    std::vector<LocalSession> out;
    for (const auto& a : list_dir(root).names) {
        const Path a_dir = join(root, a);
        // Only the top level skips "skills-plugin". The suffix test below is case-sensitive, and
        // records that fail to parse are dropped without a trace.
        if (a == "skills-plugin" || !is_dir_followed(a_dir)) continue;
        for (const auto& b : list_dir(a_dir).names) {
            const Path b_dir = join(a_dir, b);
            if (!is_dir_followed(b_dir)) continue;
            for (const auto& name : list_dir(b_dir).names) {
                if (!utf8::is_valid(name) || !name.starts_with("local_") ||
                    !name.ends_with(".json"))
                    continue;
                if (auto s = parse_local_session(join(b_dir, name))) out.push_back(std::move(*s));
            }
        }
    }
    return out;
}

// A reader's failure propagates, while an absent or unusable id gives an empty identity, not an
// error.
Result<std::optional<DesktopCodeWorkspaceRef>> read_workspace_identity(const Path& data_dir) {
    auto account = profiles::read_account_id(data_dir);
    if (!account) return fail(std::move(account).error());
    auto org = profiles::read_org_id(data_dir);
    if (!org) return fail(std::move(org).error());
    // Both name folders of the store: an id that would climb out of it is no id.
    if (!*account || !*org || !safe_project_id(**account) || !safe_project_id(**org))
        return std::optional<DesktopCodeWorkspaceRef>();
    return std::optional<DesktopCodeWorkspaceRef>(
        DesktopCodeWorkspaceRef{std::move(**account), std::move(**org)});
}

// Nothing here checks the ids or whether the folder exists.
Path desktop_code_workspace_path(const Path& data_dir, const DesktopCodeWorkspaceRef& workspace) {
    return join(join(join(data_dir, "claude-code-sessions"), workspace.device_id),
                workspace.workspace_id);
}

}  // namespace tandrel::sessions
