#pragma once
// A home holding every case a snapshot captures, the sources that name it, a
// recording application handle and a tree comparison that follows no link.
// Header-only: the test build compiles only *_test.cpp files and tests/support/.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app_handle.hpp"
#include "snapshots/sources.hpp"
#include "snapshots/store.hpp"
#include "support/temp_home.hpp"

namespace tandrel::snapshots::testing {

namespace fs = std::filesystem;
using tandrel::testing::make_link;
using tandrel::testing::read_file;
using tandrel::testing::TempHome;
using tandrel::testing::write_file;

inline const std::string desktop_dir = "Library/Application Support/Claude";

// Lays out, under the home:
//   .claude/projects/        folder with two sessions, one nested
//   .claude/skills           link to the absolute path of .claude-work/skills
//   .claude/CLAUDE.md        file
//   .claude/settings.json    relative link to ../shared/settings.json (a file)
//   .claude/history.jsonl    missing
//   .claude-work/projects/   empty folder
//   .claude-work/skills/     folder
//   .claude-work/CLAUDE.md   dangling link to /nowhere/CLAUDE.md
//   .codex/sessions/...      rollout; config.toml (mode 0600); AGENTS.md
//   Library/Application Support/Claude/Claude Extensions/  folder
//   .config/orvane/profiles.json and .claude.json
inline void build_capture_home(const TempHome& home) {
    write_file(home / ".claude/projects/-h-app/s1.jsonl", "{\"a\":1}\n");
    write_file(home / ".claude/projects/-h-app/sub/s2.jsonl", "two\n");
    write_file(home / ".claude-work/skills/pdf/SKILL.md", "# pdf\n");
    make_link((home / ".claude-work/skills").string(), home / ".claude/skills");
    write_file(home / ".claude/CLAUDE.md", "memory\n");
    write_file(home / "shared/settings.json", "{}");
    make_link("../shared/settings.json", home / ".claude/settings.json");
    fs::create_directories(home / ".claude-work/projects");
    make_link("/nowhere/CLAUDE.md", home / ".claude-work/CLAUDE.md");
    write_file(home / ".codex/sessions/2025/01/02/rollout-1.jsonl", "r\n");
    write_file(home / ".codex/config.toml", "model = \"o3\"\n");
    fs::permissions(home / ".codex/config.toml", fs::perms(0600));
    write_file(home / ".codex/AGENTS.md", "agents\n");
    write_file(home / (desktop_dir + "/Claude Extensions/ext.a/manifest.json"), "{\"x\":1}");
    write_file(home / ".config/orvane/profiles.json", "{\"profiles\":{}}");
    write_file(home / ".claude.json", "{\"mcpServers\":{}}");
}

inline std::vector<BackupSource> capture_sources(const TempHome& home) {
    std::vector<BackupSource> sources{
        {"code", "default", "Default", home / ".claude", code_items()},
        {"code", "profile:work", "work", home / ".claude-work", code_items()},
        {"codex", "default", "Default", home / ".codex", codex_items()},
        {"desktop", "default", "default", home / desktop_dir, desktop_items()},
    };
    if (!append_global_sources(sources)) throw std::runtime_error("no global sources");
    return sources;
}

inline SourceLister capture_lister(const TempHome& home) {
    return [&home]() -> Result<std::vector<BackupSource>> { return capture_sources(home); };
}

inline Result<std::vector<BackupSource>> global_sources_only() {
    std::vector<BackupSource> sources;
    TANDREL_TRY(append_global_sources(sources));
    return sources;
}

// Every entry under `root` (not followed) as its type, mode and content or
// link text, keyed by the path relative to root; the root itself is ".".
inline std::map<std::string, std::string> describe_tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    const auto describe = [&](const fs::path& p) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) return std::string("unreadable");
        const auto mode = st.st_mode & 07777;
        if (S_ISLNK(st.st_mode)) return "link " + fs::read_symlink(p).string();
        if (S_ISDIR(st.st_mode)) return std::string("dir");
        return fmt::format("file {:o} {}", mode, read_file(p));
    };
    out["."] = describe(root);
    struct stat st;
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
        out[fs::relative(it->path(), root).string()] = describe(it->path());
    return out;
}

inline fs::path store_root(const TempHome& home) {
    return home / ".config/orvane/snapshots";
}

inline std::vector<std::string> store_ids(const TempHome& home) {
    std::vector<std::string> ids;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(store_root(home), ec))
        ids.push_back(e.path().filename().string());
    std::ranges::sort(ids);
    return ids;
}

// A snapshot folder with just a manifest, for the store's listing and pruning.
inline void plant_manifest(const TempHome& home, const std::string& id, std::int64_t created,
                           const std::string& reason = "manual") {
    BackupManifest m;
    m.id = id;
    m.created_at_ms = created;
    m.reason = reason;
    m.label = "planted";
    write_file(store_root(home) / id / "manifest.json", manifest_text(m));
}

class RecordingApp : public AppHandle {
  public:
    Status emit(std::string_view event, const nlohmann::json& payload) override {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(event), payload);
        if (refuse) return fail("page is gone");
        return {};
    }
    std::vector<std::pair<std::string, nlohmann::json>> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    bool refuse = false;  // answers every emit with an error

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, nlohmann::json>> events_;
};

}  // namespace tandrel::snapshots::testing
