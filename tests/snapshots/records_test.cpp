/*
 * Tests the snapshot records' text forms: the pretty manifest written to disk, the compact
 * summaries sent in events, and the manifest parser. Key order is fixed in each form, and a
 * manifest the writer produced parses back to the same text. The parser names the first faulty
 * field by its JSON key and the type it expected.
 */
#include "snapshots/records.hpp"

#include <gtest/gtest.h>

namespace tandrel::snapshots {
namespace {

// One entry was a link with its target, and the other a plain file with no target, so both forms
// of linkTarget appear in the output.
BackupManifest sample_manifest() {
    BackupManifest m;
    m.id = "20250102-030405006-0007";
    m.created_at_ms = 1735787045010;
    m.reason = "manual";
    m.label = "Manual backup";
    m.entries.push_back({"code", "profile:work", "work", "skills", "/h/.claude-work/skills",
                         "code/profile_work/skills", true, "/h/.claude/skills"});
    m.entries.push_back({"global", "registry", "Profiles registry", "profiles.json",
                         "/h/.config/orvane/profiles.json", "global/registry/profiles.json", false,
                         std::nullopt});
    m.total_files = 3;
    m.total_bytes = 42;
    return m;
}

TEST(ManifestText, KeepsRecordOrderAndWritesNullLinkTargets) {
    // The manifest uses two-space indentation and camelCase keys in declaration order; a null
    // linkTarget is written out, not omitted.
    EXPECT_EQ(manifest_text(sample_manifest()), R"({
  "id": "20250102-030405006-0007",
  "createdAtMs": 1735787045010,
  "reason": "manual",
  "label": "Manual backup",
  "entries": [
    {
      "installKind": "code",
      "installId": "profile:work",
      "installName": "work",
      "rel": "skills",
      "livePath": "/h/.claude-work/skills",
      "snapshotRel": "code/profile_work/skills",
      "wasSymlink": true,
      "linkTarget": "/h/.claude/skills"
    },
    {
      "installKind": "global",
      "installId": "registry",
      "installName": "Profiles registry",
      "rel": "profiles.json",
      "livePath": "/h/.config/orvane/profiles.json",
      "snapshotRel": "global/registry/profiles.json",
      "wasSymlink": false,
      "linkTarget": null
    }
  ],
  "totalFiles": 3,
  "totalBytes": 42
})");
    BackupManifest empty = sample_manifest();
    empty.entries.clear();
    // An empty entry list still appears, inline as [].
    EXPECT_NE(manifest_text(empty).find("\"entries\": [],"), std::string::npos);
}

TEST(SummaryRecords, CompactJsonInRecordOrder) {
    const auto m = sample_manifest();
    EXPECT_EQ(nlohmann::ordered_json(BackupSummary::from(m)).dump(),
              R"({"id":"20250102-030405006-0007","createdAtMs":1735787045010,"reason":"manual",)"
              R"("label":"Manual backup","totalFiles":3,"totalBytes":42})");
    // RestoreSummary's fields go in order: id, created time, restored, relinked, relinkSkipped; a
    // negative time is kept.
    EXPECT_EQ(nlohmann::ordered_json(RestoreSummary{"x_y", -5, 4, 1, 2}).dump(),
              R"({"id":"x_y","createdAtMs":-5,"restored":4,"relinked":1,"relinkSkipped":2})");
}

TEST(ParseManifest, ReadsWhatItWrites) {
    const auto m = sample_manifest();
    const auto back = parse_manifest(manifest_text(m));
    ASSERT_TRUE(back) << back.error();
    // The round trip is compared as text, which checks every field and its order.
    EXPECT_EQ(manifest_text(*back), manifest_text(m));
}

// A missing linkTarget reads as null, and extra keys at either level are ignored.
TEST(ParseManifest, LinkTargetIsOptionalAndUnknownKeysAreIgnored) {
    const auto m = parse_manifest(R"({"id":"a","createdAtMs":1,"reason":"r","label":"l","extra":[1],
        "entries":[{"installKind":"code","installId":"default","installName":"Default","rel":"skills",
        "livePath":"/h/.claude/skills","snapshotRel":"code/default/skills","wasSymlink":true,"more":0}],
        "totalFiles":0,"totalBytes":0})");
    ASSERT_TRUE(m) << m.error();
    ASSERT_EQ(m->entries.size(), 1u);
    EXPECT_EQ(m->entries[0].link_target, std::nullopt);
    EXPECT_TRUE(m->entries[0].was_symlink);
}

// Each case breaks one field: a missing key, a negative or fractional count, a string time, a
// numeric link target, entries that are not a list, or a top level that is not an object.
TEST(ParseManifest, NamesTheFaultyField) {
    const std::string entry =
        R"({"installKind":"code","installId":"default","installName":"Default","rel":"skills",)"
        R"("livePath":"/h/s","snapshotRel":"code/default/skills","wasSymlink":false})";
    // `totals` is appended right after the entries, so it must begin with a comma; entries default
    // to an empty list.
    const auto with = [&](std::string totals, std::string entries = "[]") {
        return R"({"id":"a","createdAtMs":1,"reason":"r","label":"l","entries":)" + entries +
               totals + "}";
    };
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {with(R"(,"totalFiles":0)"), "missing field `totalBytes`"},
        {with(R"(,"totalFiles":0,"totalBytes":-1)"),
         "invalid type for `totalBytes`: expected an unsigned 64-bit integer"},
        {with(R"(,"totalFiles":0.5,"totalBytes":0)"),
         "invalid type for `totalFiles`: expected an unsigned 64-bit integer"},
        {R"({"id":"a","createdAtMs":"1","reason":"r","label":"l","entries":[],"totalFiles":0,"totalBytes":0})",
         "invalid type for `createdAtMs`: expected a signed 64-bit integer"},
        {with(R"(,"totalFiles":0,"totalBytes":0)",
              "[" + entry.substr(0, entry.find(",\"wasSymlink")) + "}]"),
         "missing field `wasSymlink`"},
        {with(R"(,"totalFiles":0,"totalBytes":0)",
              "[" + entry.substr(0, entry.size() - 1) + R"(,"linkTarget":7}])"),
         "invalid type for `linkTarget`: expected a string or null"},
        {with(R"(,"totalFiles":0,"totalBytes":0)", "{}"),
         "invalid type for `entries`: expected a list"},
        {"[1]", "invalid type: expected a manifest object"},
    };
    for (const auto& c : cases) {
        const auto m = parse_manifest(c.text);
        ASSERT_FALSE(m) << c.text;
        EXPECT_EQ(m.error(), c.error) << c.text;
    }
    // Malformed JSON yields the parser's message with its position, and only the start of it is
    // checked.
    const auto broken = parse_manifest("{\"id\":");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("parse error at line 1, column 7")) << broken.error();
}

}  // namespace
}  // namespace tandrel::snapshots
