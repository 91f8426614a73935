#pragma once
// One session row of the per-project session lists.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tandrel::sessions {

struct LocalSession {
    std::string session_id;
    std::optional<std::string> title;
    std::optional<std::string> preview;
    std::optional<std::string> cwd;
    std::optional<std::string> process_name;
    std::optional<std::string> model;
    std::int64_t created_at_ms = 0;
    std::int64_t last_activity_ms = 0;
    std::optional<std::string> account_name;
    std::optional<std::string> email_address;
};

void to_json(nlohmann::ordered_json& j, const LocalSession& s);

// Stable: sessions with equal times keep the order they were found in.
void sort_local_sessions_newest_first(std::vector<LocalSession>& sessions);

}  // namespace tandrel::sessions
