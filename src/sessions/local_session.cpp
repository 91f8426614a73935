/*
 * Serialises session rows to JSON, writing each missing optional member as null, and orders rows
 * by last activity.
 */
#include "sessions/local_session.hpp"

#include <algorithm>

#include "profiles/json_fields.hpp"

namespace tandrel::sessions {
void to_json(nlohmann::ordered_json& j, const LocalSession& s) {
    j = nlohmann::ordered_json::object();
    j["session_id"] = s.session_id;
    j["title"] = or_null(s.title);
    j["preview"] = or_null(s.preview);
    j["cwd"] = or_null(s.cwd);
    j["process_name"] = or_null(s.process_name);
    j["model"] = or_null(s.model);
    j["created_at_ms"] = s.created_at_ms;
    j["last_activity_ms"] = s.last_activity_ms;
    j["account_name"] = or_null(s.account_name);
    j["email_address"] = or_null(s.email_address);
}

void sort_local_sessions_newest_first(std::vector<LocalSession>& sessions) {
    // stable_sort with greater on the projected time puts the newest first, and equal times keep
    // their scan order.
    std::ranges::stable_sort(sessions, std::greater<>{}, &LocalSession::last_activity_ms);
}

}  // namespace tandrel::sessions
