/*
 * Gathers one Desktop install's statistics into a ProfileStats by reading its data folder piece by
 * piece: account and org ids, Cowork identities from the agent-session folders, Code-panel session
 * counts by time window, small JSON and text files, disk use through du, and a workspace-link
 * digest compared with every other install's. The readers here turn a missing or unreadable source
 * into zero or none rather than an error, so get_profile_stats fails only when the install listing
 * fails or the id is unknown. to_json writes the result with a fixed key order.
 */
#include "profiles/profile_stats.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "library/cowork_skills.hpp"
#include "library/extensions.hpp"
#include "platform/process.hpp"
#include "platform/system_tools.hpp"
#include "profiles/base64.hpp"
#include "profiles/desktop_identity.hpp"
#include "profiles/dir_listing.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/json_fields.hpp"
#include "profiles/links.hpp"
#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"
#include "sessions/desktop_code_history.hpp"
#include "sessions/desktop_sessions.hpp"
#include "sessions/local_session.hpp"

namespace tandrel::profiles {

using paths::join;
using paths::Path;
using sessions::LocalSession;

namespace {

constexpr std::int64_t day_ms = 86'400'000;

// Counts above the 32-bit range are clamped to its maximum rather than wrapped.
std::uint32_t count_of(std::size_t n) {
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Saturates at the 32-bit maximum, so repeated +1s stop there instead of wrapping to 0.
std::uint32_t add_saturating(std::uint32_t a, std::uint32_t b) {
    std::uint32_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint32_t>::max() : sum;
}

// A 32-bit float as the shortest decimal that reads back as that float, so
// 3/7 shows as 0.42857143 rather than the digits of its double widening.
double shortest(float f) {
    // fmt prints a float's shortest round-trip digits, and strtod then gives the double nearest
    // those digits.
    return std::strtod(fmt::format("{}", f).c_str(), nullptr);
}

std::optional<nlohmann::json> read_json_text(const Path& file) {
    auto bytes = read_file_if_exists(file);
    // A missing file, a read error, invalid UTF-8 and JSON that fails to parse all come out as
    // none; parsing with exceptions off marks bad text as discarded.
    if (!bytes || !*bytes || !utf8::is_valid(**bytes)) return std::nullopt;
    auto value = nlohmann::json::parse(**bytes, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// ---- Cowork identities ----

std::vector<ProfileIdentity> cowork_identities(const Path& data_dir,
                                               const std::optional<std::string>& owner) {
    const Path root = join(data_dir, "local-agent-mode-sessions");
    std::vector<ProfileIdentity> identities;
    for (const auto& account : list_dir(root).names) {
        const Path account_dir = join(root, account);
        // "skills-plugin" is not an account; names that are not valid UTF-8 or do not lead to a
        // folder, links followed, are skipped too.
        if (account == "skills-plugin" || !utf8::is_valid(account) || !is_dir_followed(account_dir))
            continue;
        std::vector<LocalSession> found;
        for (const auto& inner : list_dir(account_dir).names) {
            const Path inner_dir = join(account_dir, inner);
            if (!is_dir_followed(inner_dir)) continue;
            for (const auto& name : list_dir(inner_dir).names) {
                // Sessions are files named local_*.json one folder level below the account; files
                // that fail to parse are dropped.
                if (!name.starts_with("local_") || !name.ends_with(".json")) continue;
                if (auto s = sessions::parse_local_session(join(inner_dir, name)))
                    found.push_back(std::move(*s));
            }
        }
        // After sorting newest first, the front session supplies the account's name, email and
        // last activity.
        sessions::sort_local_sessions_newest_first(found);
        ProfileIdentity id;
        id.account_id = account;
        id.is_owner = owner && *owner == account;
        id.agent_session_count = count_of(found.size());
        if (!found.empty()) {
            id.account_name = found.front().account_name;
            id.email_address = found.front().email_address;
            id.last_activity_ms = found.front().last_activity_ms;
        }
        identities.push_back(std::move(id));
    }
    // The stable sort below keeps this account-id order among entries that tie.
    std::ranges::sort(identities, {}, &ProfileIdentity::account_id);

    // An owner with no session folder still appears, with zero sessions and no activity.
    if (owner &&
        std::ranges::none_of(identities, [&](const auto& i) { return i.account_id == *owner; }))
        identities.push_back(
            ProfileIdentity{*owner, true, std::nullopt, std::nullopt, 0, std::nullopt});

    // Order: owner first, then accounts with activity, newest first; accounts without activity
    // follow in id order.
    std::ranges::stable_sort(identities, [](const ProfileIdentity& a, const ProfileIdentity& b) {
        if (a.is_owner != b.is_owner) return a.is_owner;
        if (a.last_activity_ms.has_value() != b.last_activity_ms.has_value())
            return a.last_activity_ms.has_value();
        if (a.last_activity_ms && *a.last_activity_ms != *b.last_activity_ms)
            return *a.last_activity_ms > *b.last_activity_ms;
        return false;
    });
    return identities;
}

// ---- Code-panel time windows ----

std::string model_key(std::string_view model) {
    // Drops any "[...]" suffix and a lower-case "claude-" prefix, then lower-cases ASCII:
    // "claude-Sonnet-4[1m]" gives "sonnet-4"; because the prefix test precedes lower-casing,
    // "Claude-X" gives "claude-x".
    std::string_view key = unicode::trim(model.substr(0, model.find('[')));
    if (key.starts_with("claude-")) key.remove_prefix(7);
    std::string out(key);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void count_time_windows(const std::vector<LocalSession>& records, std::int64_t now_ms,
                        ProfileStats& out) {
    const std::int64_t today = now_ms / day_ms;
    std::array<std::uint32_t, 8> buckets{};
    std::map<std::string, std::uint32_t> models;
    for (const auto& r : records) {
        const std::int64_t t = r.last_activity_ms;
        // A zero timestamp means no recorded activity and is left out of every count.
        if (t == 0) continue;
        std::int64_t d;
        // When now minus t overflows, a very negative t counts as infinitely old and a very large
        // one as in the future; a future time gives a negative d, which falls inside every window.
        if (__builtin_sub_overflow(now_ms, t, &d))
            d = t < 0 ? std::numeric_limits<std::int64_t>::max()
                      : std::numeric_limits<std::int64_t>::min();
        // 604,799,999 ms is one millisecond under seven days, so this reads d < 7 days like the
        // other windows (5 h = 18,000,000 ms, 30 days = 2,592,000,000 ms); models are tallied for
        // this window only.
        if (d <= 604'799'999) {
            out.code_sessions_last_7d = add_saturating(out.code_sessions_last_7d, 1);
            if (r.model) ++models[model_key(*r.model)];
        }
        if (d < 18'000'000)
            out.code_sessions_last_5h = add_saturating(out.code_sessions_last_5h, 1);
        if (d < day_ms) out.code_sessions_last_24h = add_saturating(out.code_sessions_last_24h, 1);
        if (d < 2'592'000'000)
            out.code_sessions_last_30d = add_saturating(out.code_sessions_last_30d, 1);
        // k counts whole UTC days since the epoch between now and t: bucket 0 is today, 1 to 7 the
        // seven days before; with now on day 20,000 and t on day 19,998, k is 2.
        const std::int64_t k = today - t / day_ms;
        if (k >= 0 && k <= 7) ++buckets[static_cast<std::size_t>(k)];
    }
    out.code_sessions_today = buckets[0];
    float earlier = 0;
    for (std::size_t k = 1; k <= 7; ++k) earlier += static_cast<float>(buckets[k]);
    // The baseline is the mean of the seven previous days, today excluded: buckets 1 to 7 holding
    // 3, 0, 0, 2, 0, 0, 2 give 1.0.
    out.code_sessions_per_day_baseline = earlier / 7.0f;

    // Ties go to the first key in byte order, so one store always shows one model.
    const std::pair<const std::string, std::uint32_t>* top = nullptr;
    for (const auto& entry : models)
        if (!top || entry.second > top->second) top = &entry;
    if (top) out.top_model_last_7d = top->first;
}

// ---- Small files ----

void read_tokens(const Path& data_dir, ProfileStats& out) {
    const auto doc = read_json_text(join(data_dir, "buddy-tokens.json"));
    if (!doc) return;
    const nlohmann::json* today = member(*doc, "tokens-today");
    if (!today) return;
    if (const auto* tokens = member(*today, "tokens")) {
        // Only a non-negative integer is taken; a negative, fractional or non-number value leaves
        // tokens_today as it was.
        if (tokens->is_number_unsigned())
            out.tokens_today = tokens->get<std::uint64_t>();
        else if (tokens->is_number_integer() && tokens->get<std::int64_t>() >= 0)
            out.tokens_today = static_cast<std::uint64_t>(tokens->get<std::int64_t>());
    }
    if (const auto* date = member(*today, "date"); date && date->is_string())
        out.tokens_today_date = date->get<std::string>();
}

std::optional<std::string> read_device_id(const Path& data_dir) {
    auto bytes = read_file_if_exists(join(data_dir, "ant-did"));
    if (!bytes || !*bytes || !utf8::is_valid(**bytes)) return std::nullopt;
    // The file holds base64 text; the file and the decoded bytes must both be UTF-8, and white
    // space is trimmed before and after decoding, so a decoded id of only blanks gives none.
    const auto decoded = base64::decode(unicode::trim(**bytes));
    if (!decoded || !utf8::is_valid(*decoded)) return std::nullopt;
    const auto id = unicode::trim(*decoded);
    if (id.empty()) return std::nullopt;
    return std::string(id);
}

std::uint32_t count_ssh_remotes(const Path& data_dir) {
    const auto doc = read_json_text(join(data_dir, "ssh_configs.json"));
    if (!doc) return 0;
    const auto* configs = member(*doc, "configs");
    // A missing or non-array member counts as zero.
    return configs && configs->is_array() ? count_of(configs->size()) : 0;
}

std::uint32_t count_mcp_servers(const Path& data_dir) {
    const auto doc = read_json_file_or_empty(join(data_dir, "claude_desktop_config.json"));
    if (!doc) return 0;
    const auto* servers = member(*doc, "mcpServers");
    return servers && servers->is_object() ? count_of(servers->size()) : 0;
}

std::uint32_t count_cowork_skills(const Path& data_dir) {
    const auto combo = library::find_skills_combo_dir(data_dir);
    // A failed lookup or no skills folder counts as zero.
    if (!combo || !*combo) return 0;
    const auto manifest = library::read_skills_manifest(**combo);
    if (!manifest) return 0;
    const auto* skills = member(*manifest, "skills");
    return skills && skills->is_array() ? count_of(skills->size()) : 0;
}

std::int64_t millis_of(const statx_timestamp& t) {
    // Times before the epoch give 0.
    if (t.tv_sec < 0) return 0;
    return t.tv_sec * 1000 + t.tv_nsec / 1'000'000;
}

// Creation time where the file system records one, else the modification time.
std::optional<std::int64_t> folder_created_ms(const Path& folder) {
    struct statx sx;
    // Flags of 0 follow a link at folder; stx_mask then tells which of the asked-for times the
    // file system supplied.
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0)
        return std::nullopt;
    if (sx.stx_mask & STATX_BTIME) return millis_of(sx.stx_btime);
    if (sx.stx_mask & STATX_MTIME) return millis_of(sx.stx_mtime);
    return std::nullopt;
}

// ---- Workspace link ----

std::optional<std::string> workspace_link_digest(const Path& data_dir,
                                                 const sessions::DesktopCodeHistoryStat& store) {
    // Without a primary workspace there is no link to digest, so the install joins no link group.
    if (!store.primary_workspace) return std::nullopt;
    return symlink_target_digest(
        sessions::desktop_code_workspace_path(data_dir, *store.primary_workspace));
}

Result<sessions::DesktopCodeHistoryStat> code_store_of(const Path& data_dir) {
    return sessions::scan_desktop_code_history_with_data_dir(
        data_dir, join(data_dir, "claude-code-sessions"));
}

}  // namespace

std::optional<std::uint64_t> dir_disk_bytes(const Path& folder) {
    const auto run = platform::run_process(
        {platform::system_tools().du, {"-sk", "-x", folder.native()}, std::nullopt});
    if (!run || !run->succeeded()) return std::nullopt;
    const std::string out = utf8::lossy(run->out);
    const std::string_view rest = unicode::trim_start(out);
    std::string_view token = rest.substr(0, unicode::find_white_space(rest));
    // from_chars takes no "+" sign, so one is dropped first; anything but digits up to the white
    // space gives none.
    if (token.starts_with('+')) token.remove_prefix(1);
    std::uint64_t kib = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), kib);
    if (token.empty() || ec != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    std::uint64_t bytes;
    // KiB times 1024 saturates at the 64-bit maximum rather than wrapping.
    return __builtin_mul_overflow(kib, 1024, &bytes) ? std::numeric_limits<std::uint64_t>::max()
                                                     : bytes;
}

void to_json(nlohmann::ordered_json& j, const ProfileIdentity& i) {
    j = nlohmann::ordered_json::object();
    j["account_id"] = i.account_id;
    j["is_owner"] = i.is_owner;
    j["account_name"] = or_null(i.account_name);
    j["email_address"] = or_null(i.email_address);
    j["agent_session_count"] = i.agent_session_count;
    j["last_activity_ms"] = or_null(i.last_activity_ms);
}

// ordered_json keeps insertion order, so the keys come out in exactly this order.
void to_json(nlohmann::ordered_json& j, const ProfileStats& s) {
    j = nlohmann::ordered_json::object();
    j["install_id"] = s.install_id;
    j["install_name"] = s.install_name;
    j["kind"] = s.kind;
    j["data_dir"] = s.data_dir;
    j["account_id"] = or_null(s.account_id);
    j["org_id"] = or_null(s.org_id);
    j["identities"] = s.identities;
    j["tokens_today"] = s.tokens_today;
    j["tokens_today_date"] = or_null(s.tokens_today_date);
    j["code_sessions_last_5h"] = s.code_sessions_last_5h;
    j["code_sessions_last_24h"] = s.code_sessions_last_24h;
    j["code_sessions_last_7d"] = s.code_sessions_last_7d;
    j["code_sessions_last_30d"] = s.code_sessions_last_30d;
    j["code_sessions_per_day_baseline"] = shortest(s.code_sessions_per_day_baseline);
    j["code_sessions_today"] = s.code_sessions_today;
    j["top_model_last_7d"] = or_null(s.top_model_last_7d);
    j["device_id"] = or_null(s.device_id);
    j["ssh_remote_count"] = s.ssh_remote_count;
    j["disk_bytes"] = or_null(s.disk_bytes);
    j["code_panel_bytes"] = or_null(s.code_panel_bytes);
    j["cowork_agent_bytes"] = or_null(s.cowork_agent_bytes);
    j["created_at_ms"] = or_null(s.created_at_ms);
    j["last_activity_ms"] = or_null(s.last_activity_ms);
    j["code_session_count"] = s.code_session_count;
    j["code_total_bytes"] = s.code_total_bytes;
    j["code_recent_cwds"] = s.code_recent_cwds;
    j["cowork_session_count"] = s.cowork_session_count;
    j["extension_count"] = s.extension_count;
    j["mcp_server_count"] = s.mcp_server_count;
    j["cowork_skill_count"] = s.cowork_skill_count;
    j["link_group"] = or_null(s.link_group);
    j["shared_with"] = s.shared_with;
}

ProfileStats collect_profile_stats(const DesktopInstall& install,
                                   std::span<const DesktopInstall> installs, std::int64_t now_ms) {
    const Path d(install.data_dir);
    ProfileStats out;
    out.install_id = install.id;
    out.install_name = install.name;
    out.kind = install.kind;
    out.data_dir = install.data_dir;

    if (auto account = read_account_id(d)) out.account_id = std::move(*account);
    if (auto org = read_org_id(d)) out.org_id = std::move(*org);

    // A failed scan of the Code-panel store counts as an empty store, which zeroes its counts
    // below.
    const auto store = code_store_of(d).value_or(sessions::DesktopCodeHistoryStat{});

    out.identities = cowork_identities(d, out.account_id);
    for (const auto& i : out.identities)
        out.cowork_session_count = add_saturating(out.cowork_session_count, i.agent_session_count);

    if (auto extensions = library::list_extensions_in_dir(d))
        out.extension_count = count_of(extensions->size());
    out.mcp_server_count = count_mcp_servers(d);
    out.cowork_skill_count = count_cowork_skills(d);

    if (const auto digest = workspace_link_digest(d, store)) {
        // The label is the digest's first eight characters, the same for every install whose
        // workspace link resolves to the same place.
        out.link_group = digest->substr(0, 8);
        for (const auto& other : installs) {
            if (other.id == install.id) continue;
            const Path other_dir(other.data_dir);
            const auto other_store = code_store_of(other_dir);
            if (!other_store) continue;
            // Another install without a workspace link gives none, which never equals this engaged
            // digest, so only a matching resolved target adds it.
            if (workspace_link_digest(other_dir, *other_store) == digest)
                out.shared_with.push_back(other.id);
        }
    }

    read_tokens(d, out);
    out.device_id = read_device_id(d);
    out.ssh_remote_count = count_ssh_remotes(d);
    out.cowork_agent_bytes = dir_disk_bytes(join(d, "local-agent-mode-sessions"));

    // The time windows come from a separate scan of every session under claude-code-sessions, not
    // from the store stats above.
    count_time_windows(sessions::scan_sessions_under(join(d, "claude-code-sessions")), now_ms, out);

    out.disk_bytes = dir_disk_bytes(d);
    out.code_panel_bytes = dir_disk_bytes(join(d, "claude-code-sessions"));
    out.created_at_ms = folder_created_ms(d);

    // A last activity of zero or less is left as none.
    if (store.last_activity_ms > 0) out.last_activity_ms = store.last_activity_ms;
    out.code_session_count = store.session_count;
    out.code_total_bytes = store.total_bytes;
    out.code_recent_cwds = store.recent_cwds;
    return out;
}

Result<ProfileStats> get_profile_stats(const std::string& install_id) {
    auto installs = list_desktop_installs();
    if (!installs) return fail(std::move(installs).error());
    const auto it = std::ranges::find(*installs, install_id, &DesktopInstall::id);
    if (it == installs->end()) return fail(fmt::format("Profile {} not found", install_id));
    // The current time is read once here, so every window in one report is measured from the same
    // instant.
    return collect_profile_stats(*it, *installs, now_unix_millis());
}

}  // namespace tandrel::profiles
