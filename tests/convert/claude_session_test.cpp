/*
 * Checks the two-way conversion between session JSONL files and the Ir model: parse_claude_session
 * reads records into turns of Text, Thinking, ToolUse and ToolResult blocks, and
 * emit_claude_session writes an Ir back as a chain of records under a projects folder named by
 * project_dir_name. The emit tests check fresh UUIDs, one-second timestamp steps, parent links and
 * the renaming of tool ids against the regexes and stamp_millis defined at the top.
 */
#include "convert/claude_session.hpp"

#include <ctime>
#include <regex>

#include <gtest/gtest.h>

#include "convert/session_files.hpp"
#include "profiles/clock.hpp"

namespace tandrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tandrel::testing::TempHome;
using tandrel::testing::write_file;
using testing::json_lines;
using testing::jsonl;

// A lowercase version-4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
const std::regex kUuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
// A tool id as the emitter makes it: toolu_ and 24 lowercase hex digits.
const std::regex kToolu("toolu_[0-9a-f]{24}");
// A UTC time with exactly three fractional digits and a Z suffix.
const std::regex kStamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

// Turns a kStamp time back into Unix milliseconds, using timegm so the fields are read as UTC; tm
// wants years since 1900 and zero-based months. For 1970-01-01T00:00:01.250Z timegm gives 1 second
// and the result is 1250.
std::int64_t stamp_millis(const std::string& stamp) {
    std::tm tm{};
    int ms = 0;
    EXPECT_EQ(std::sscanf(stamp.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &tm.tm_year, &tm.tm_mon,
                          &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms),
              7);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
}

TEST(ParseClaudeSession, ReadsTurnsBlocksFolderAndModel) {
    TempHome home;
    write_file(
        home / "s.jsonl",
        jsonl({
            json{{"type", "summary"}, {"summary", "x"}},
            json{{"type", "user"}, {"cwd", ""}, {"message", {{"content", "hi"}}}},
            json{{"type", "user"},
                 {"cwd", "/w/p"},
                 {"message", {{"role", "assistant"}, {"content", ""}}}},
            json{{"type", "assistant"},
                 {"cwd", "/w/q"},
                 {"message",
                  {{"model", "claude-opus-4-1"},
                   {"content", json::array({
                                   {{"type", "thinking"}, {"thinking", "hmm"}, {"signature", "s"}},
                                   {{"type", "text"}, {"text", "caf\xC3\xA9 \xE6\x97\xA5"}},
                                   {{"type", "text"}},
                                   {{"type", "tool_use"},
                                    {"id", "t1"},
                                    {"name", "Bash"},
                                    {"input", {{"command", "ls"}}}},
                                   {{"type", "tool_use"}},
                                   {{"type", "image"}, {"source", "..."}},
                                   {{"text", "no type"}},
                                   "bare string",
                               })}}}},
            json{{"type", "assistant"}, {"message", {{"model", "other"}, {"content", 5}}}},
        }) + "not json\n\n" +
            jsonl(
                {json{{"type", "user"},
                      {"message",
                       {{"content",
                         json::array({{{"type", "tool_result"},
                                       {"tool_use_id", "t1"},
                                       {"content", json::array({{{"type", "text"}, {"text", "out"}},
                                                                {{"type", "image"}}})},
                                       {"is_error", true}},
                                      {{"type", "tool_result"}, {"is_error", "yes"}}})}}}},
                 json{{"type", "system"}, {"cwd", "/w/r"}}}));

    // The summary and system records give no turn, the line that is not JSON and the blank line
    // are skipped, and the assistant record whose content is the number 5 is dropped, which leaves
    // four turns.
    const Ir ir = parse_claude_session(home / "s.jsonl");
    // The first non-empty cwd wins: the empty one is passed over and the later /w/q and /w/r do
    // not replace /w/p.
    EXPECT_EQ(ir.cwd, "/w/p");
    // The first assistant's model is kept; the later record naming other does not change it.
    EXPECT_EQ(ir.model, "claude-opus-4-1");
    ASSERT_EQ(ir.turns.size(), 4u);

    EXPECT_EQ(ir.turns[0].role, "user");
    ASSERT_EQ(ir.turns[0].blocks.size(), 1u);
    EXPECT_EQ(std::get<Text>(ir.turns[0].blocks[0]).text, "hi");
    // The record's type gives the role, never "message"."role"; empty content
    // still makes one empty text.
    EXPECT_EQ(ir.turns[1].role, "user");
    EXPECT_EQ(std::get<Text>(ir.turns[1].blocks.at(0)).text, "");

    const auto& a = ir.turns[2].blocks;
    // Of the eight content items, the image, the item without a type and the bare string are
    // dropped, leaving five blocks.
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(std::get<Thinking>(a[0]).text, "hmm");
    EXPECT_EQ(std::get<Text>(a[1]).text, "caf\xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(std::get<Text>(a[2]).text, "");
    EXPECT_EQ(std::get<ToolUse>(a[3]).name, "Bash");
    EXPECT_EQ(std::get<ToolUse>(a[3]).id, "t1");
    EXPECT_EQ(std::get<ToolUse>(a[3]).input, json({{"command", "ls"}}));
    // A tool_use with no fields still becomes a block, named tool, with no id and an empty object
    // as input.
    EXPECT_EQ(std::get<ToolUse>(a[4]).name, "tool");
    EXPECT_FALSE(std::get<ToolUse>(a[4]).id);
    EXPECT_EQ(std::get<ToolUse>(a[4]).input, json::object());

    const auto& r = ir.turns[3].blocks;
    ASSERT_EQ(r.size(), 2u);
    // Only the text part of the result's content is kept; the image part adds nothing.
    EXPECT_EQ(std::get<ToolResult>(r[0]).content, "out");
    EXPECT_EQ(std::get<ToolResult>(r[0]).tool_use_id, "t1");
    EXPECT_TRUE(std::get<ToolResult>(r[0]).is_error);
    // Only the boolean true counts as an error; the string yes reads as false.
    EXPECT_FALSE(std::get<ToolResult>(r[1]).is_error);
    EXPECT_FALSE(std::get<ToolResult>(r[1]).tool_use_id);
}

TEST(ParseClaudeSession, UnreadableOrBrokenInputGivesWhatCanBeRead) {
    TempHome home;
    // A missing file and a folder both parse to an empty Ir rather than an error.
    EXPECT_TRUE(parse_claude_session(home / "missing.jsonl").turns.empty());
    fs::create_directories(home / "dir.jsonl");
    EXPECT_TRUE(parse_claude_session(home / "dir.jsonl").turns.empty());
    // An invalid byte costs the record nothing but the byte.
    write_file(home / "bad.jsonl",
               "{\"type\":\"user\",\"message\":{\"content\":\"a\xFF"
               "b\"}}\n"
               "{\"type\":\"user\",\"message\":{\"content\":\"c\"}\n");
    // The second line lacks its closing brace, so only the first record becomes a turn.
    const Ir ir = parse_claude_session(home / "bad.jsonl");
    ASSERT_EQ(ir.turns.size(), 1u);
    // The 0xFF byte becomes U+FFFD, bytes EF BF BD, and the text around it is kept.
    EXPECT_EQ(std::get<Text>(ir.turns[0].blocks[0]).text,
              "a\xEF\xBF\xBD"
              "b");
}

TEST(EmitClaudeSession, WritesTheRecordsClaudeCodeResumes) {
    TempHome home;
    Ir ir;
    ir.cwd = "/Users/ann/my.app";
    ir.model = "gpt-5";
    // Five turns give four records: the fourth turn holds only an empty text and an empty
    // thinking, which write nothing, and the empty text in the first turn is dropped from its
    // record.
    ir.turns = {
        {"user", {Text{"fix it \xF0\x9F\x9A\x80"}, Text{""}}},
        {"assistant",
         {Thinking{"plan"}, Text{"ok"}, ToolUse{"Bash", "call_a", json{{"command", "ls"}}},
          ToolUse{"Read", std::nullopt, json("raw")}}},
        {"user", {ToolResult{"files", "call_a", false}, ToolResult{"boom", std::nullopt, true}}},
        {"assistant", {Text{""}, Thinking{""}}},
        {"assistant", {ToolUse{"Bash", "call_a", json::object()}}},
    };
    // The first stamp is bounded by the clock read before and after the call.
    const std::int64_t before = now_unix_millis();
    const auto written = emit_claude_session(ir, home / ".claude");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->count, 4u);
    EXPECT_TRUE(std::regex_match(written->session_id, kUuid4));
    const auto folder = home / ".claude/projects/-Users-ann-my-app";
    EXPECT_EQ(written->path, (folder / (written->session_id + ".jsonl")).string());

    const auto records = json_lines(written->path);
    ASSERT_EQ(records.size(), 4u);
    const std::int64_t start = stamp_millis(records[0]["timestamp"]);
    EXPECT_GE(start, before);
    EXPECT_LE(start, now_unix_millis());

    std::vector<std::string> uuids;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        const std::string uuid = r["uuid"];
        EXPECT_TRUE(std::regex_match(uuid, kUuid4));
        EXPECT_TRUE(std::regex_match(r["timestamp"].get<std::string>(), kStamp));
        // Record i is stamped exactly i seconds after the first, and each parentUuid is the
        // previous record's uuid, null for the first.
        EXPECT_EQ(stamp_millis(r["timestamp"]), start + 1000 * static_cast<std::int64_t>(i));
        EXPECT_EQ(r["parentUuid"], i == 0 ? json(nullptr) : json(uuids.back()));
        uuids.push_back(uuid);
    }
    // Source ids are replaced: call_a becomes a fresh toolu id, the tool use without an id gets
    // another, and the result without an id gets a third that differs from the one before it.
    const std::string tool_a = records[1]["message"]["content"][2]["id"];
    const std::string tool_fresh = records[1]["message"]["content"][3]["id"];
    const std::string tool_fresh2 = records[2]["message"]["content"][1]["tool_use_id"];
    for (const auto& id : {tool_a, tool_fresh, tool_fresh2})
        EXPECT_TRUE(std::regex_match(id, kToolu)) << id;
    EXPECT_NE(tool_fresh, tool_fresh2);
    EXPECT_NE(tool_a, tool_fresh);

    // Builds the full expected record from fixed fields such as an empty gitBranch and isSidechain
    // false, copying uuid, parent and time from the written record since those come from
    // randomness or the clock.
    const auto record = [&](std::size_t i, const std::string& type, json message) {
        return json{{"cwd", "/Users/ann/my.app"},
                    {"gitBranch", ""},
                    {"isSidechain", false},
                    {"message", std::move(message)},
                    {"parentUuid", records[i]["parentUuid"]},
                    {"sessionId", written->session_id},
                    {"timestamp", records[i]["timestamp"]},
                    {"type", type},
                    {"userType", "external"},
                    {"uuid", records[i]["uuid"]},
                    {"version", "2.1.149"}};
    };
    EXPECT_EQ(
        records[0],
        record(0, "user",
               {{"content", json::array({{{"text", "fix it \xF0\x9F\x9A\x80"}, {"type", "text"}}})},
                {"role", "user"}}));
    // Thinking is written as a text block with a marker line in front of its words, and the Ir's
    // model appears on the assistant record.
    EXPECT_EQ(
        records[1],
        record(1, "assistant",
               {{"content",
                 json::array({
                     {{"text", "\xF0\x9F\xA7\xA0 (reasoning)\nplan"}, {"type", "text"}},
                     {{"text", "ok"}, {"type", "text"}},
                     {{"id", tool_a},
                      {"input", {{"command", "ls"}}},
                      {"name", "Bash"},
                      {"type", "tool_use"}},
                     {{"id", tool_fresh}, {"input", "raw"}, {"name", "Read"}, {"type", "tool_use"}},
                 })},
                {"model", "gpt-5"},
                {"role", "assistant"}}));
    // An is_error of false is left out of the record, while true is written.
    EXPECT_EQ(records[2],
              record(2, "user",
                     {{"content",
                       json::array({
                           {{"content", "files"}, {"tool_use_id", tool_a}, {"type", "tool_result"}},
                           {{"content", "boom"},
                            {"is_error", true},
                            {"tool_use_id", tool_fresh2},
                            {"type", "tool_result"}},
                       })},
                      {"role", "user"}}));
    // The source id seen again maps to the same new id; the empty turn before
    // it took no record, no time step and no parent.
    EXPECT_EQ(records[3]["message"]["content"][0]["id"], tool_a);
    EXPECT_EQ(records[3]["parentUuid"], records[2]["uuid"]);
}

TEST(EmitClaudeSession, DefaultsAndTheEmptyConversation) {
    TempHome home;
    Ir ir;
    ir.turns = {{"assistant", {Text{"a"}}}, {"user", {Text{"u"}}}};
    auto written = emit_claude_session(ir, home / ".claude");
    ASSERT_TRUE(written) << written.error();
    const auto records = json_lines(written->path);
    // With no model in the Ir the assistant record gets a default model, and the user record has
    // no model key at all.
    EXPECT_EQ(records[0]["message"]["model"], "claude-sonnet-4-6");
    EXPECT_FALSE(records[1]["message"].contains("model"));
    // An empty cwd falls back to the home path, which also names the project folder.
    EXPECT_EQ(records[0]["cwd"], home.path().string());
    EXPECT_EQ(fs::path(written->path).parent_path().filename().string(),
              project_dir_name(home.path().string()));

    Ir empty;
    empty.turns = {{"user", {Text{""}, Thinking{""}}}};
    written = emit_claude_session(empty, home / ".claude");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->count, 0u);
    // A conversation with nothing to write still creates its file, holding a single newline, and
    // counts zero records.
    EXPECT_EQ(tandrel::testing::read_file(written->path), "\n");
}

TEST(EmitClaudeSession, ReportsFoldersThatCannotBeMade) {
    TempHome home;
    write_file(home / "file", "x");
    Ir ir;
    ir.cwd = "/w";
    ir.turns = {{"user", {Text{"a"}}}};
    // A plain file where the base folder should be makes folder creation fail, and the error names
    // the full folder path with the OS error text.
    const auto written = emit_claude_session(ir, home / "file");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(),
              "Create " + (home / "file/projects/-w").string() + ": Not a directory (os error 20)");
}

// Slash, dot and NUL each become a dash while a space stays; the 8-byte /x\0/../y gives -x-----y,
// so no . or .. part is left.
TEST(ProjectDirName, MapsEverythingThatCouldNameAnotherPath) {
    EXPECT_EQ(project_dir_name("/Users/ann/my.app"), "-Users-ann-my-app");
    EXPECT_EQ(project_dir_name("/a b/c"), "-a b-c");
    EXPECT_EQ(project_dir_name(".."), "--");
    EXPECT_EQ(project_dir_name(std::string("/x\0/../y", 8)), "-x-----y");
}

}  // namespace
}  // namespace tandrel::convert
