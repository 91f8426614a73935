/*
 * Turns the snapshot records into ordered JSON and reads a manifest back into a BackupManifest.
 * Writing goes through the to_json overloads, which nlohmann::ordered_json picks up whenever a
 * record is assigned or pushed, and manifest_text serializes a whole manifest. Reading goes
 * through parse_manifest, which reads each field with the Fields helper and each entry with
 * parse_entry, stops at the first fault and returns only that fault's message.
 */
#include "snapshots/records.hpp"

#include <limits>

#include <fmt/format.h>

#include "profiles/file_helpers.hpp"
#include "profiles/json_fields.hpp"

namespace tandrel::snapshots {

using nlohmann::ordered_json;

// Keys are assigned in the struct's field order, and ordered_json keeps that insertion order, so
// manifest files and event payloads always list their fields the same way.
void to_json(ordered_json& j, const BackupEntry& e) {
    j = ordered_json::object();
    j["installKind"] = e.install_kind;
    j["installId"] = e.install_id;
    j["installName"] = e.install_name;
    j["rel"] = e.rel;
    j["livePath"] = e.live_path;
    j["snapshotRel"] = e.snapshot_rel;
    j["wasSymlink"] = e.was_symlink;
    j["linkTarget"] = or_null(e.link_target);
}

void to_json(ordered_json& j, const BackupManifest& m) {
    j = ordered_json::object();
    j["id"] = m.id;
    j["createdAtMs"] = m.created_at_ms;
    j["reason"] = m.reason;
    j["label"] = m.label;
    j["entries"] = ordered_json::array();
    for (const auto& e : m.entries) j["entries"].push_back(e);
    j["totalFiles"] = m.total_files;
    j["totalBytes"] = m.total_bytes;
}

void to_json(ordered_json& j, const BackupSummary& s) {
    j = ordered_json::object();
    j["id"] = s.id;
    j["createdAtMs"] = s.created_at_ms;
    j["reason"] = s.reason;
    j["label"] = s.label;
    j["totalFiles"] = s.total_files;
    j["totalBytes"] = s.total_bytes;
}

void to_json(ordered_json& j, const RestoreSummary& s) {
    j = ordered_json::object();
    j["id"] = s.id;
    j["createdAtMs"] = s.created_at_ms;
    j["restored"] = s.restored;
    j["relinked"] = s.relinked;
    j["relinkSkipped"] = s.relink_skipped;
}

// Copies every manifest field except the entries, so the event payload stays small however many
// items were captured.
BackupSummary BackupSummary::from(const BackupManifest& m) {
    return {m.id, m.created_at_ms, m.reason, m.label, m.total_files, m.total_bytes};
}

std::string manifest_text(const BackupManifest& m) {
    return pretty_json(ordered_json(m));
}

namespace {

// Field readers over a parsed object; each names the key it could not use.
class Fields {
  public:
    // Holds a reference, not a copy, so a Fields must not outlive the parsed object it reads; both
    // callers keep that object alive as a local.
    explicit Fields(const nlohmann::json& object) : object_(object) {}

    // The typed readers below build on this one: a missing key fails here with its name, and the
    // caller then checks the type of the value that was found.
    Result<const nlohmann::json*> required(std::string_view key) const {
        const auto it = object_.find(key);
        if (it == object_.end()) return fail(fmt::format("missing field `{}`", key));
        return &*it;
    }

    Result<std::string> text(std::string_view key) const {
        auto v = required(key);
        if (!v) return fail(std::move(v).error());
        if (!(*v)->is_string()) return wrong_type(key, "a string");
        return (*v)->get<std::string>();
    }

    Result<bool> boolean(std::string_view key) const {
        auto v = required(key);
        if (!v) return fail(std::move(v).error());
        if (!(*v)->is_boolean()) return wrong_type(key, "a boolean");
        return (*v)->get<bool>();
    }

    // nlohmann stores a parsed non-negative integer as unsigned, so the first test accepts those
    // values up to the int64 maximum and the second accepts the negative ones. For example,
    // 1700000000000 passes the first test and -5 the second, while 9223372036854775808 and 1.5
    // fall through to the type error.
    Result<std::int64_t> signed64(std::string_view key) const {
        auto v = required(key);
        if (!v) return fail(std::move(v).error());
        const auto& n = **v;
        if (n.is_number_unsigned() &&
            n.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return n.get<std::int64_t>();
        if (n.is_number_integer() && !n.is_number_unsigned()) return n.get<std::int64_t>();
        return wrong_type(key, "a signed 64-bit integer");
    }

    // Only values the parser stored as unsigned are accepted, so -1 or 2.0 is reported as the
    // wrong type.
    Result<std::uint64_t> unsigned64(std::string_view key) const {
        auto v = required(key);
        if (!v) return fail(std::move(v).error());
        if (!(*v)->is_number_unsigned()) return wrong_type(key, "an unsigned 64-bit integer");
        return (*v)->get<std::uint64_t>();
    }

    // Unlike the other readers, a missing key is not an error here: an absent key and null both
    // read as an empty optional, and only a present value that is not a string fails.
    Result<std::optional<std::string>> optional_text(std::string_view key) const {
        const auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) return std::optional<std::string>();
        if (!it->is_string()) return wrong_type(key, "a string or null");
        return std::optional<std::string>(it->get<std::string>());
    }

  private:
    static std::unexpected<std::string> wrong_type(std::string_view key, std::string_view want) {
        return fail(fmt::format("invalid type for `{}`: expected {}", key, want));
    }

    const nlohmann::json& object_;
};

Result<BackupEntry> parse_entry(const nlohmann::json& j) {
    // An item that is not an object is reported against `entries`, because the item has no key of
    // its own.
    if (!j.is_object()) return fail("invalid type for `entries`: expected a list of objects");
    const Fields f(j);
    BackupEntry e;
    // Each field is read in record order, so the first fault named is the first one.
    auto kind = f.text("installKind");
    if (!kind) return fail(kind.error());
    auto id = f.text("installId");
    if (!id) return fail(id.error());
    auto name = f.text("installName");
    if (!name) return fail(name.error());
    auto rel = f.text("rel");
    if (!rel) return fail(rel.error());
    auto live = f.text("livePath");
    if (!live) return fail(live.error());
    auto snap = f.text("snapshotRel");
    if (!snap) return fail(snap.error());
    auto was = f.boolean("wasSymlink");
    if (!was) return fail(was.error());
    auto target = f.optional_text("linkTarget");
    if (!target) return fail(target.error());
    return BackupEntry{
        std::move(*kind), std::move(*id), std::move(*name),  std::move(*rel), std::move(*live),
        std::move(*snap), *was,           std::move(*target)};
}

}  // namespace

Result<BackupManifest> parse_manifest(std::string_view text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        // The parser throws on a syntax error; json_error_text turns the exception into a plain
        // failure message for the caller.
        return fail(json_error_text(e));
    }
    if (!j.is_object()) return fail("invalid type: expected a manifest object");
    const Fields f(j);
    BackupManifest m;
    auto id = f.text("id");
    if (!id) return fail(id.error());
    auto created = f.signed64("createdAtMs");
    if (!created) return fail(created.error());
    auto reason = f.text("reason");
    if (!reason) return fail(reason.error());
    auto label = f.text("label");
    if (!label) return fail(label.error());
    // `entries` is read before the totals, so a manifest with both a bad entry and a missing
    // totalFiles reports the entry.
    auto entries = f.required("entries");
    if (!entries) return fail(entries.error());
    if (!(*entries)->is_array()) return fail("invalid type for `entries`: expected a list");
    // Only the first faulty entry is reported, and its message names the entry's own problem, not
    // its position in the list.
    for (const auto& item : **entries) {
        auto e = parse_entry(item);
        if (!e) return fail(e.error());
        m.entries.push_back(std::move(*e));
    }
    auto files = f.unsigned64("totalFiles");
    if (!files) return fail(files.error());
    auto bytes = f.unsigned64("totalBytes");
    if (!bytes) return fail(bytes.error());
    // The scalar fields are moved in only after every field, all entries included, has been read
    // successfully.
    m.id = std::move(*id);
    m.created_at_ms = *created;
    m.reason = std::move(*reason);
    m.label = std::move(*label);
    m.total_files = *files;
    m.total_bytes = *bytes;
    return m;
}

}  // namespace tandrel::snapshots
