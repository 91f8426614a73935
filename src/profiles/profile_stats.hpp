#pragma once
// The figures the profile detail sheet shows for one Claude Desktop install:
// its accounts, today's tokens, code-panel sessions by time window, disk use,
// content counts and the installs its code-panel workspace is linked with.
// Everything is read afresh; a missing or malformed file only empties the
// figure it feeds.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "profiles/installs.hpp"
#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::profiles {

// One account seen in the install's Cowork (agent mode) sessions.
struct ProfileIdentity {
    std::string account_id;
    bool is_owner = false;
    std::optional<std::string> account_name;
    std::optional<std::string> email_address;
    std::uint32_t agent_session_count = 0;
    std::optional<std::int64_t> last_activity_ms;
};

struct ProfileStats {
    std::string install_id;
    std::string install_name;
    std::string kind;
    std::string data_dir;
    std::optional<std::string> account_id;
    std::optional<std::string> org_id;
    std::vector<ProfileIdentity> identities;
    std::uint64_t tokens_today = 0;
    std::optional<std::string> tokens_today_date;
    std::uint32_t code_sessions_last_5h = 0;
    std::uint32_t code_sessions_last_24h = 0;
    std::uint32_t code_sessions_last_7d = 0;
    std::uint32_t code_sessions_last_30d = 0;
    float code_sessions_per_day_baseline = 0;
    std::uint32_t code_sessions_today = 0;
    std::optional<std::string> top_model_last_7d;
    std::optional<std::string> device_id;
    std::uint32_t ssh_remote_count = 0;
    std::optional<std::uint64_t> disk_bytes;
    std::optional<std::uint64_t> code_panel_bytes;
    std::optional<std::uint64_t> cowork_agent_bytes;
    std::optional<std::int64_t> created_at_ms;
    std::optional<std::int64_t> last_activity_ms;
    std::uint32_t code_session_count = 0;
    std::uint64_t code_total_bytes = 0;
    std::vector<std::string> code_recent_cwds;
    std::uint32_t cowork_session_count = 0;
    std::uint32_t extension_count = 0;
    std::uint32_t mcp_server_count = 0;
    std::uint32_t cowork_skill_count = 0;
    std::optional<std::string> link_group;
    std::vector<std::string> shared_with;
};

void to_json(nlohmann::ordered_json& j, const ProfileIdentity& identity);
void to_json(nlohmann::ordered_json& j, const ProfileStats& stats);

// The statistics of `install` at the time `now_ms`; `installs` is the whole
// Claude Desktop install list, searched for the installs whose code-panel
// workspace links to the same folder. Reads only `id`, `name`, `kind` and
// `data_dir`. Never fails.
ProfileStats collect_profile_stats(const DesktopInstall& install,
                                   std::span<const DesktopInstall> installs, std::int64_t now_ms);

// The command: the statistics of the Claude Desktop install `install_id`, now.
// Fails with the install list's error or "Profile {} not found".
Result<ProfileStats> get_profile_stats(const std::string& install_id);

// The disk usage of a folder as `du -sk -x` reports it, in bytes; none when
// du fails or prints no number.
std::optional<std::uint64_t> dir_disk_bytes(const paths::Path& folder);

}  // namespace tandrel::profiles
