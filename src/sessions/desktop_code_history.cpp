/*
 * Walks a Claude Desktop code-panel store through its device, workspace and record levels and sums
 * what it finds. Every record counts toward sessions and bytes, whether or not it parses. A parsed
 * record also gives an activity time and a cwd, and a record with no time uses its file
 * modification time instead. Latest times per cwd give the recent cwds, and the per-workspace
 * tallies pick the primary workspace when the data folder names no signed-in one.
 */
#include "sessions/desktop_code_history.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "profiles/dir_listing.hpp"
#include "profiles/json_fields.hpp"
#include "profiles/os_error.hpp"
#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"
#include "sessions/record_fields.hpp"

namespace tandrel::sessions {

using paths::display;
using paths::join;
using paths::Path;

namespace {

struct WorkspaceTally {
    std::int64_t activity = 0;
    std::uint32_t count = 0;
};

// Adds and clamps at the type's maximum instead of wrapping: for uint32, 4294967295 + 1 stays
// 4294967295.
template <class T>
T saturating_add(T a, T b) {
    T sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<T>::max() : sum;
}

// Wants a UTF-8 name starting "local_" whose extension is four bytes equal to json ignoring ASCII
// case, so "local_x.JSON" passes and "local_x.jsonl" does not.
bool is_record_name(std::string_view name) {
    if (!utf8::is_valid(name) || !name.starts_with("local_")) return false;
    const auto ext = paths::extension(Path(std::string(name)));
    if (!ext || ext->size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if ((static_cast<unsigned char>((*ext)[i]) | 0x20) != "json"[i]) return false;
    return true;
}

// "lastActivityAt", else "createdAt" (an unsigned one beyond the signed range
// gives 0), else 0.
std::int64_t record_activity(const nlohmann::json& doc) {
    if (auto t = i64_member(doc, "lastActivityAt")) return *t;
    if (auto t = i64_member(doc, "createdAt")) return *t;
    return 0;
}

// Sorts newest first and by path on equal times, then keeps at most five. For example, {/a:10,
// /b:20, /c:20} gives /b, /c, /a.
std::vector<std::string> newest_cwds(const std::map<std::string, std::int64_t>& cwds) {
    std::vector<std::pair<std::string, std::int64_t>> sorted(cwds.begin(), cwds.end());
    std::ranges::sort(sorted, [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    std::vector<std::string> out;
    for (auto& [cwd, _] : sorted) {
        if (out.size() == 5) break;
        out.push_back(cwd);
    }
    return out;
}

// Activity is compared first and record count second; an empty map gives none. A workspace folder
// without records still holds a 0/0 tally, so it wins only when every entry is 0/0 and it comes
// first.
std::optional<DesktopCodeWorkspaceRef> most_active(
    const std::map<std::pair<std::string, std::string>, WorkspaceTally>& workspaces) {
    const std::pair<const std::pair<std::string, std::string>, WorkspaceTally>* best = nullptr;
    for (const auto& entry : workspaces) {
        // The map runs in (device, workspace) order, so on a full tie the first stays.
        if (!best || std::tie(entry.second.activity, entry.second.count) >
                         std::tie(best->second.activity, best->second.count))
            best = &entry;
    }
    if (!best) return std::nullopt;
    return DesktopCodeWorkspaceRef{best->first.first, best->first.second};
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const DesktopCodeHistoryStat& s) {
    j = nlohmann::ordered_json::object();
    j["present"] = s.present;
    j["session_count"] = s.session_count;
    j["total_bytes"] = s.total_bytes;
    j["last_activity_ms"] = s.last_activity_ms;
    j["recent_cwds"] = s.recent_cwds;
    j["primary_workspace"] = or_null(s.primary_workspace);
}

Result<DesktopCodeHistoryStat> scan_desktop_code_history_with_data_dir(const Path& data_dir,
                                                                       const Path& store) {
    // The identity is read before the store is touched, so a failing identity reader fails the
    // whole scan.
    auto identity = read_workspace_identity(data_dir);
    if (!identity) return fail(std::move(identity).error());

    DesktopCodeHistoryStat stat;
    std::map<std::string, std::int64_t> cwds;
    std::map<std::pair<std::string, std::string>, WorkspaceTally> workspaces;
    // Every later exit goes through finish, so the cwd list and the workspace choice come from
    // whatever was tallied. A signed-in identity from the data folder wins over the most active
    // folder.
    const auto finish = [&]() -> Result<DesktopCodeHistoryStat> {
        stat.recent_cwds = newest_cwds(cwds);
        stat.primary_workspace = *identity ? *identity : most_active(workspaces);
        return std::move(stat);
    };

    struct stat st;
    // lstat first so that a link can be told apart from its target. A missing store is no error
    // and yields the empty figures.
    if (::lstat(store.c_str(), &st) != 0) {
        if (errno == ENOENT) return finish();
        return fail(fmt::format("Inspect {}: {}", display(store), last_os_cause()));
    }
    // For a link, st is overwritten with the target's status, so the folder test below judges the
    // target. A dangling link stops here.
    if (S_ISLNK(st.st_mode) && ::stat(store.c_str(), &st) != 0) return finish();
    if (!S_ISDIR(st.st_mode)) return finish();

    // Set before listing, so a store that vanishes between the check and the listing is still
    // reported present.
    stat.present = true;
    const DirListing devices = list_dir(store);
    if (!devices.opened()) {
        if (devices.open_error == ENOENT) return finish();
        return fail(fmt::format("Read {}: {}", display(store), os_cause(devices.open_error)));
    }
    for (const auto& device : devices.names) {
        const Path device_dir = join(store, device);
        if (!utf8::is_valid(device) || !is_dir_followed(device_dir)) continue;
        for (const auto& workspace : list_dir(device_dir).names) {
            const Path workspace_dir = join(device_dir, workspace);
            if (!utf8::is_valid(workspace) || !is_dir_followed(workspace_dir)) continue;
            WorkspaceTally& tally = workspaces[{device, workspace}];
            for (const auto& name : list_dir(workspace_dir).names) {
                const Path record = join(workspace_dir, name);
                struct stat rst;
                // lstat means a link named like a record is not counted, while device and
                // workspace links are followed.
                if (!is_record_name(name) || ::lstat(record.c_str(), &rst) != 0 ||
                    !S_ISREG(rst.st_mode))
                    continue;
                // Counted before the contents are read, so a record that is not valid JSON still
                // adds its count and size.
                stat.session_count = saturating_add<std::uint32_t>(stat.session_count, 1);
                stat.total_bytes = saturating_add<std::uint64_t>(
                    stat.total_bytes, static_cast<std::uint64_t>(rst.st_size));

                std::int64_t t = 0;
                if (const auto doc = read_json_record(record)) {
                    t = record_activity(*doc);
                    stat.last_activity_ms = std::max(stat.last_activity_ms, t);
                    if (const auto cwd = text_member(*doc, "cwd")) {
                        const auto trimmed = unicode::trim(*cwd);
                        if (!trimmed.empty()) {
                            // The cwd keeps the latest time among its records, taken before the
                            // fallback below, so a record with no time in it leaves its cwd at 0.
                            auto& seen = cwds.try_emplace(std::string(trimmed), 0).first->second;
                            seen = std::max(seen, t);
                        }
                    }
                }
                // A record that could not be read, or held no nonzero time, falls back to its
                // modification time.
                if (t == 0) {
                    t = modified_ms(record);
                    stat.last_activity_ms = std::max(stat.last_activity_ms, t);
                }
                tally.activity = std::max(tally.activity, t);
                tally.count = saturating_add<std::uint32_t>(tally.count, 1);
            }
        }
    }
    return finish();
}

}  // namespace tandrel::sessions
