/*
 * Finds one session file for a query and only reads the disk. The query is tried first as an
 * existing path (links followed). Otherwise candidate files are gathered and sorted by path
 * component, and the first one whose path contains the query is picked; an empty query picks the
 * last. Claude candidates are the "jsonl" files directly inside each folder under
 * claude_home/projects, and Codex candidates come from walk_rollouts under codex_home/sessions.
 * For Codex only, a failed search falls back to session_index.jsonl: thread names are matched
 * against the query, and their ids lead back to a candidate.
 */
#include "convert/resolve.hpp"

#include <algorithm>
#include <vector>

#include "convert/codex_rollout.hpp"
#include "convert/json_lines.hpp"
#include "profiles/dir_listing.hpp"
#include "profiles/file_helpers.hpp"

namespace tandrel::convert {
namespace {

// Component by component, each compared byte by byte.
bool path_less(const paths::Path& a, const paths::Path& b) {
    // Comparing by component keeps a folder's contents together. For example, "a/b" sorts before
    // "a-c/x" because "a" < "a-c", while a plain byte comparison would put "a-c/x" first since '-'
    // is below '/'.
    const auto ca = paths::components(a.native());
    const auto cb = paths::components(b.native());
    return std::lexicographical_compare(
        ca.begin(), ca.end(), cb.begin(), cb.end(),
        [](const paths::Component& x, const paths::Component& y) { return x.text < y.text; });
}

// Plain substring search on the native bytes, so a session id, a file name or any piece of a
// folder path matches.
bool contains(const paths::Path& p, std::string_view query) {
    return p.native().find(query) != std::string::npos;
}

// An empty query takes the greatest path in sorted order. Any other query takes the smallest path
// that contains it.
std::optional<paths::Path> pick(const std::vector<paths::Path>& sorted, std::string_view query) {
    if (sorted.empty()) return std::nullopt;
    if (query.empty()) return sorted.back();
    for (const auto& p : sorted)
        if (contains(p, query)) return p;
    return std::nullopt;
}

std::optional<paths::Path> existing(std::string_view query) {
    // An empty query is never tried as a path; it goes on to the search.
    if (query.empty()) return std::nullopt;
    paths::Path p{std::string(query)};
    if (exists_following_links(p)) return p;
    return std::nullopt;
}

}  // namespace

std::optional<paths::Path> resolve_claude_session(std::string_view query,
                                                  const paths::Path& claude_home) {
    // A query naming an existing file wins before any folder is listed.
    if (auto direct = existing(query)) return direct;
    const auto projects = paths::join(claude_home, "projects");
    if (!exists_following_links(projects)) return std::nullopt;
    std::vector<paths::Path> candidates;
    for (const auto& project : list_dir(projects).names) {
        const auto folder = paths::join(projects, project);
        // Entries of projects that are not folders are skipped. Listing errors are not checked;
        // whatever names come back are used.
        if (!is_dir_followed(folder)) continue;
        for (const auto& name : list_dir(folder).names) {
            const auto file = paths::join(folder, name);
            // Only entries directly inside a project folder count, chosen by their "jsonl"
            // extension alone.
            if (paths::extension(file) == "jsonl") candidates.push_back(file);
        }
    }
    std::sort(candidates.begin(), candidates.end(), path_less);
    return pick(candidates, query);
}

std::optional<paths::Path> resolve_codex_session(std::string_view query,
                                                 const paths::Path& codex_home) {
    if (auto direct = existing(query)) return direct;
    const auto sessions = paths::join(codex_home, "sessions");
    if (!exists_following_links(sessions)) return std::nullopt;
    std::vector<paths::Path> candidates;
    walk_rollouts(sessions, candidates);
    std::sort(candidates.begin(), candidates.end(), path_less);
    // With an empty query this returns whenever any candidate exists, so only "no candidates at
    // all" reaches the next line.
    if (auto found = pick(candidates, query)) return found;
    if (query.empty()) return std::nullopt;

    // The thread names of the session index, whose ids then name the file.
    std::optional<paths::Path> answer;
    // Lines are scanned in file order. The callback returns false to stop at the first matching
    // thread name that yields a file, and true to keep scanning.
    for_each_json_line(paths::join(codex_home, "session_index.jsonl"),
                       [&](simdjson::dom::element line) {
                           const auto name = string_member(line, "thread_name");
                           if (!name || name->find(query) == std::string_view::npos) return true;
                           const auto id = string_member(line, "id");
                           if (!id) return true;
                           // An empty id would be contained in every path, so it is taken directly
                           // as the first sorted candidate.
                           if (id->empty()) {
                               if (candidates.empty()) return true;
                               answer = candidates.front();
                               return false;
                           }
                           for (const auto& p : candidates) {
                               if (contains(p, *id)) {
                                   answer = p;
                                   return false;
                               }
                           }
                           // A matching name whose id is in no candidate path does not stop the
                           // scan; a later line may still match.
                           return true;
                       });
    return answer;
}

std::optional<std::string> resolve_session_file(std::string_view query, const paths::Path& home,
                                                std::string_view world) {
    const auto found =
        world == "codex" ? resolve_codex_session(query, home) : resolve_claude_session(query, home);
    if (!found) return std::nullopt;
    // The path becomes display text.
    return paths::display(*found);
}

}  // namespace tandrel::convert
