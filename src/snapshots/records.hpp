#pragma once
// The snapshot records. Unlike every other result of the core their JSON keys
// are camelCase, and they keep their field order (manifest files and results).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "profiles/result.hpp"

namespace tandrel::snapshots {

// One captured item of a snapshot.
struct BackupEntry {
    std::string install_kind;  // "code", "codex", "desktop" or "global"
    std::string install_id;    // as listed, not sanitized
    std::string install_name;
    std::string rel;           // the item's name under the source's root folder
    std::string live_path;     // root joined with rel, invalid UTF-8 replaced
    std::string snapshot_rel;  // kind/sanitized id/rel, under the snapshot's data folder
    bool was_symlink = false;
    std::optional<std::string> link_target;  // the link's text as stored
};

struct BackupManifest {
    std::string id;
    std::int64_t created_at_ms = 0;  // when copying finished
    std::string reason;
    std::string label;
    std::vector<BackupEntry> entries;  // in capture order
    std::uint64_t total_files = 0;
    std::uint64_t total_bytes = 0;
};

// The manifest without its entries: the payload of "tandrel://backup".
struct BackupSummary {
    std::string id;
    std::int64_t created_at_ms = 0;
    std::string reason;
    std::string label;
    std::uint64_t total_files = 0;
    std::uint64_t total_bytes = 0;

    static BackupSummary from(const BackupManifest& m);
};

struct RestoreSummary {
    std::string id;  // the sanitized id actually restored
    std::int64_t created_at_ms = 0;
    std::uint64_t restored = 0;
    std::uint64_t relinked = 0;
    std::uint64_t relink_skipped = 0;
};

void to_json(nlohmann::ordered_json& j, const BackupEntry& e);
void to_json(nlohmann::ordered_json& j, const BackupManifest& m);
void to_json(nlohmann::ordered_json& j, const BackupSummary& s);
void to_json(nlohmann::ordered_json& j, const RestoreSummary& s);

// The manifest.json text: two-space indent, record order, no final newline.
std::string manifest_text(const BackupManifest& m);

// Reads a manifest. Every key is required except `linkTarget` (missing reads as
// null); unknown keys are ignored. Fails with the parser's text only, such as
// "missing field `totalBytes`".
Result<BackupManifest> parse_manifest(std::string_view text);

}  // namespace tandrel::snapshots
