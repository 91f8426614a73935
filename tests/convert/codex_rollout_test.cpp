/*
 * Checks the conversion between rollout JSONL files and the Ir model. parse_codex_rollout folds
 * response items into user and assistant turns; emit_codex_rollout writes a meta line plus one
 * response item per block into a dated sessions folder, then appends a line to session_index.jsonl
 * through append_session_index. walk_rollouts and read_rollout_meta, tested last, find rollout
 * files under a folder and read their first line.
 */
#include "convert/codex_rollout.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "convert/session_files.hpp"
#include "profiles/clock.hpp"

namespace tandrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tandrel::testing::make_link;
using tandrel::testing::read_file;
using tandrel::testing::TempHome;
using tandrel::testing::write_file;
using testing::json_lines;
using testing::jsonl;

// Wraps a payload as a response_item record; these tests never check the timestamp value.
json item(json payload) {
    return {{"type", "response_item"}, {"timestamp", "t"}, {"payload", std::move(payload)}};
}
// A message item whose content is one input_text part, used here for user, developer and assistant
// messages alike.
json message(const std::string& role, const std::string& text) {
    return item({{"type", "message"},
                 {"role", role},
                 {"content", json::array({{{"type", "input_text"}, {"text", text}}})}});
}

TEST(ParseCodexRollout, GroupsItemsIntoTurns) {
    TempHome home;
    write_file(
        home / "r.jsonl",
        jsonl({
            {{"type", "session_meta"}, {"payload", {{"cwd", "/w/a"}, {"model", "gpt-5"}}}},
            message("user", "one"),
            message("user", "two"),
            message("developer", "ignored"),
            item({{"type", "message"}, {"content", "no role"}}),
            message("assistant", ""),
            item({{"type", "function_call"},
                  {"name", "shell"},
                  {"call_id", "c1"},
                  {"arguments", R"({"command":["ls"]})"}}),
            item({{"type", "custom_tool_call"}, {"call_id", "c2"}, {"input", "*** Begin Patch"}}),
            item({{"type", "reasoning"},
                  {"summary", json::array()},
                  {"content", json::array({{{"type", "reasoning_text"}, {"text", "deep"}}})}}),
            item({{"type", "reasoning"}, {"summary", json::array()}}),
            item({{"type", "function_call_output"}, {"call_id", "c1"}, {"output", "files"}}),
            item({{"type", "custom_tool_call_output"}, {"output", {{"b", 1}, {"a", "x"}}}}),
            item({{"type", "local_shell_call_output"}, {"call_id", "c3"}}),
            item({{"type", "web_search_call"}}),
            {{"type", "event_msg"}, {"payload", {{"type", "user_message"}, {"message", "x"}}}},
            {{"type", "response_item"}},
            {{"type", "session_meta"}, {"payload", {{"cwd", "/w/b"}}}},
        }) + "{broken\n");

    // Three turns result: both user messages share one turn, the developer message and the one
    // without a role add nothing, the calls and reasoning join the assistant turn, and the outputs
    // form a new user turn.
    const Ir ir = parse_codex_rollout(home / "r.jsonl");
    EXPECT_EQ(ir.cwd, "/w/b");  // the last meta line counts
    // The later meta line has no model, so the first line's gpt-5 stays.
    EXPECT_EQ(ir.model, "gpt-5");
    ASSERT_EQ(ir.turns.size(), 3u);
    EXPECT_EQ(ir.turns[0].role, "user");
    ASSERT_EQ(ir.turns[0].blocks.size(), 2u);
    EXPECT_EQ(std::get<Text>(ir.turns[0].blocks[1]).text, "two");

    const auto& a = ir.turns[1].blocks;
    EXPECT_EQ(ir.turns[1].role, "assistant");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(std::get<Text>(a[0]).text, "");
    EXPECT_EQ(std::get<ToolUse>(a[1]).name, "shell");
    EXPECT_EQ(std::get<ToolUse>(a[1]).id, "c1");
    // The function_call's arguments string is parsed into JSON.
    EXPECT_EQ(std::get<ToolUse>(a[1]).input, json::parse(R"({"command":["ls"]})"));
    // A custom tool call has no name, so it is called tool, and its raw input is wrapped under the
    // raw key.
    EXPECT_EQ(std::get<ToolUse>(a[2]).name, "tool");
    EXPECT_EQ(std::get<ToolUse>(a[2]).input, json({{"raw", "*** Begin Patch"}}));
    // Only the reasoning item with reasoning_text content gives a block; the one with an empty
    // summary and no content gives none.
    EXPECT_EQ(std::get<Thinking>(a[3]).text, "deep");

    // The web search call, the event message, the item without a payload and the broken last line
    // add no blocks.
    const auto& u = ir.turns[2].blocks;
    ASSERT_EQ(u.size(), 3u);
    EXPECT_EQ(std::get<ToolResult>(u[0]).content, "files");
    EXPECT_EQ(std::get<ToolResult>(u[0]).tool_use_id, "c1");
    // An object output is dumped as compact JSON with keys sorted, a before b, and a missing
    // output becomes the empty string.
    EXPECT_EQ(std::get<ToolResult>(u[1]).content, R"({"a":"x","b":1})");
    EXPECT_FALSE(std::get<ToolResult>(u[1]).tool_use_id);
    EXPECT_EQ(std::get<ToolResult>(u[2]).content, "");
    EXPECT_TRUE(parse_codex_rollout(home / "missing").turns.empty());
}

TEST(EmitCodexRollout, WritesMetaAndOneLinePerBlock) {
    TempHome home;
    // HOME is set because the meta line's cwd falls back to it when the Ir has none.
    home.set_env("HOME", "/h/ann");
    Ir ir;
    ir.model = "claude-opus-4-1";  // written nowhere
    // The first user text is two spaces, Fix the, a newline, bug in, two CJK characters, a space
    // and 80 x; its first 60 characters end after 40 x, and collapsing the white space gives the
    // expected thread name.
    ir.turns = {
        {"user",
         {ToolResult{"r0", std::nullopt, true},
          Text{"  Fix the\nbug in \xE6\x97\xA5\xE6\x9C\xAC " + std::string(80, 'x')}}},
        {"assistant",
         {Thinking{"why"}, Text{""}, ToolUse{"shell", "call_1", json{{"b", 1}, {"a", "\xC3\xA9"}}},
          ToolUse{"exec", std::nullopt, json("ls")}}},
        {"user", {ToolResult{"ok", "call_1", false}}},
    };
    const auto codex = home.path() / ".codex";
    const std::int64_t before = now_unix_millis();
    const auto written = emit_codex_rollout(ir, codex);
    ASSERT_TRUE(written) << written.error();
    // Eight lines: the meta line plus one per block, seven blocks in all, with the empty assistant
    // text still written.
    EXPECT_EQ(written->count, 8u);

    const std::regex v7("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string& id = written->session_id;
    ASSERT_TRUE(std::regex_match(id, v7)) << id;
    const auto lines = json_lines(written->path);
    ASSERT_EQ(lines.size(), 8u);

    // One instant names the folder and the file and stamps the meta line; the
    // UUID carries it too.
    const std::string stamp = lines[0]["payload"]["timestamp"];
    // The first twelve hex digits of a version-7 UUID hold its Unix milliseconds, so this recovers
    // the instant the emitter chose.
    const std::int64_t id_ms = std::stoll(id.substr(0, 8) + id.substr(9, 4), nullptr, 16);
    EXPECT_GE(id_ms, before);
    EXPECT_EQ(stamp, format_utc(id_ms, "%Y-%m-%dT%H:%M:%S.%3fZ"));
    // The file sits under sessions/YYYY/MM/DD and its name repeats the time with dashes in place
    // of colons, then the id.
    EXPECT_EQ(written->path,
              (codex / "sessions" / format_utc(id_ms, "%Y/%m/%d") /
               ("rollout-" + format_utc(id_ms, "%Y-%m-%dT%H-%M-%S") + "-" + id + ".jsonl"))
                  .string());

    // The meta line's id and session_id are both the new id, and cwd is the HOME value.
    EXPECT_EQ(lines[0], (json{{"payload",
                               {{"cli_version", "0.0.0"},
                                {"cwd", "/h/ann"},
                                {"id", id},
                                {"model_provider", "openai"},
                                {"originator", "tandrel-import"},
                                {"session_id", id},
                                {"source", "cli"},
                                {"thread_source", "user"},
                                {"timestamp", stamp}}},
                              {"timestamp", lines[0]["timestamp"]},
                              {"type", "session_meta"}}));
    const std::regex ts(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    std::vector<json> payloads;
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line["timestamp"].get<std::string>(), ts));
        if (line["type"] == "response_item") payloads.push_back(line["payload"]);
    }
    // The result and the tool use without source ids each get a fresh call_ id of 32 hex digits,
    // and the two differ; call_1 is kept as given, so the later result still matches its call.
    const std::string fresh1 = payloads[0]["call_id"], fresh2 = payloads[5]["call_id"];
    const std::regex call("call_[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(fresh1, call));
    EXPECT_TRUE(std::regex_match(fresh2, call));
    EXPECT_NE(fresh1, fresh2);
    // Thinking becomes a reasoning item with a summary_text part, user text becomes input_text and
    // assistant text output_text; an object input is dumped compactly with sorted keys and é kept
    // raw, a string input is passed as is, and is_error is not carried.
    const std::vector<json> expected = {
        {{"call_id", fresh1}, {"output", "r0"}, {"type", "function_call_output"}},
        {{"content", json::array({{{"text", std::get<Text>(ir.turns[0].blocks[1]).text},
                                   {"type", "input_text"}}})},
         {"role", "user"},
         {"type", "message"}},
        {{"summary", json::array({{{"text", "why"}, {"type", "summary_text"}}})},
         {"type", "reasoning"}},
        {{"content", json::array({{{"text", ""}, {"type", "output_text"}}})},
         {"role", "assistant"},
         {"type", "message"}},
        {{"arguments", "{\"a\":\"\xC3\xA9\",\"b\":1}"},
         {"call_id", "call_1"},
         {"name", "shell"},
         {"type", "function_call"}},
        {{"arguments", "ls"}, {"call_id", fresh2}, {"name", "exec"}, {"type", "function_call"}},
        {{"call_id", "call_1"}, {"output", "ok"}, {"type", "function_call_output"}},
    };
    EXPECT_EQ(payloads, expected);

    const auto index = json_lines(codex / "session_index.jsonl");
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0]["id"], id);
    // The first 60 characters, then white space collapsed.
    EXPECT_EQ(index[0]["thread_name"],
              "Fix the bug in \xE6\x97\xA5\xE6\x9C\xAC " + std::string(40, 'x'));
    // updated_at ends in +00:00 instead of Z and may carry 3, 6 or 9 fractional digits, but its
    // whole seconds match the meta stamp.
    const std::string updated = index[0]["updated_at"];
    const std::regex rfc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");
    EXPECT_TRUE(std::regex_match(updated, rfc)) << updated;
    EXPECT_EQ(updated.substr(0, 19), stamp.substr(0, 19));
}

TEST(EmitCodexRollout, ThreadNameFallbacks) {
    // White space alone gives an empty name, and 70 characters are cut to 60.
    EXPECT_EQ(thread_name_from(" \n\t "), "");
    EXPECT_EQ(thread_name_from(std::string(70, 'y')), std::string(60, 'y'));
    TempHome home;
    Ir ir;
    // The only user turn holds a tool result and no text, so the index gets a fixed default name.
    ir.turns = {{"user", {ToolResult{"x", "c", false}}}, {"assistant", {Text{"reply"}}}};
    ASSERT_TRUE(emit_codex_rollout(ir, home / "codex"));
    EXPECT_EQ(json_lines(home / "codex/session_index.jsonl")[0]["thread_name"],
              "Imported from Claude Code");
}

TEST(SessionIndex, AppendsWithoutTouchingWhatIsThere) {
    TempHome home;
    const auto index = home / "codex/session_index.jsonl";
    // With no final newline in the file, the next append first adds one so the old line stays
    // whole.
    write_file(index, "{\"id\":\"old\"}");  // no final newline
    append_session_index(home / "codex", "{\"id\":\"a\"}\n");
    append_session_index(home / "codex", "{\"id\":\"b\"}\n");
    EXPECT_EQ(read_file(index), "{\"id\":\"old\"}\n{\"id\":\"a\"}\n{\"id\":\"b\"}\n");

    // Not valid text: still only appended to, never replaced.
    write_file(index, "\xFF\xFE junk");
    append_session_index(home / "codex", "{\"id\":\"c\"}\n");
    EXPECT_EQ(read_file(index), "\xFF\xFE junk\n{\"id\":\"c\"}\n");

    // A folder in its place, or a missing home, is passed over silently.
    fs::remove(index);
    fs::create_directories(index);
    append_session_index(home / "codex", "{}\n");
    // The missing home folder is not created by the append.
    append_session_index(home / "nowhere", "{}\n");
    EXPECT_FALSE(fs::exists(home / "nowhere"));
}

TEST(EmitCodexRollout, ReportsFoldersThatCannotBeMade) {
    TempHome home;
    write_file(home / "codex/sessions", "a file");
    Ir ir;
    ir.turns = {{"user", {Text{"a"}}}};
    // sessions is a plain file, so making the dated folder under it fails and the error names that
    // folder.
    const auto written = emit_codex_rollout(ir, home / "codex");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().starts_with("Create " + (home / "codex/sessions/").string()))
        << written.error();
    EXPECT_TRUE(written.error().ends_with(": Not a directory (os error 20)")) << written.error();
    // No index line is appended when the rollout could not be written.
    EXPECT_FALSE(fs::exists(home / "codex/session_index.jsonl"));
}

TEST(WalkRollouts, FindsRolloutsAtAnyDepthAndSurvivesLinkCycles) {
    TempHome home;
    const auto sessions = home / "codex/sessions";
    // Only names starting with rollout- and ending in .jsonl count, so other.jsonl and
    // rollout-b.json are skipped.
    write_file(sessions / "2025/01/02/rollout-a.jsonl", "");
    write_file(sessions / "2025/01/02/other.jsonl", "");
    write_file(sessions / "2025/01/02/rollout-b.json", "");
    write_file(sessions / "deep/x/y/rollout-c.jsonl", "");
    write_file(home / "elsewhere/rollout-d.jsonl", "");
    // Links lead to a folder outside sessions, back to sessions itself, to the home above it and
    // into 2025 from deeper down, and the walk still ends.
    make_link((home / "elsewhere").string(), sessions / "linked");
    make_link(sessions.string(), sessions / "2025/back-to-top");
    make_link(home.path().string(), sessions / "deep/ancestor");
    make_link((sessions / "2025").string(), sessions / "deep/x/again");
    // A dangling link with a rollout name is listed although its target is missing.
    make_link("missing-target", sessions / "rollout-dangling.jsonl");

    std::vector<paths::Path> found;
    walk_rollouts(sessions, found);
    std::vector<std::string> names;
    for (const auto& p : found) names.push_back(p.filename().string());
    std::sort(names.begin(), names.end());
    // Each folder once, whichever way it is reached.
    EXPECT_EQ(names, (std::vector<std::string>{"rollout-a.jsonl", "rollout-c.jsonl",
                                               "rollout-d.jsonl", "rollout-dangling.jsonl"}));

    std::vector<paths::Path> none;
    // A missing root adds nothing.
    walk_rollouts(home / "missing", none);
    EXPECT_TRUE(none.empty());
}

TEST(ReadRolloutMeta, TakesTheFirstLine) {
    TempHome home;
    const auto dir = home.path();
    // The file name ends in a UUID after the time, so with no id in the payload the id is taken
    // from the name.
    write_file(dir / "rollout-2025-01-02T03-04-05-0199aaaa-bbbb-7ccc-8ddd-eeeeeeeeeeee.jsonl",
               "{\"payload\":{\"cwd\":\"/w\"}}\n{\"payload\":{\"id\":\"later\"}}\n");
    write_file(dir / "rollout-short.jsonl", "{\"type\":\"x\",\"payload\":{\"model\":\"m\"}}");
    write_file(dir / "rollout-id.jsonl", "  {\"payload\":{\"id\":\"given\",\"cwd\":5}}  \r\n");
    write_file(dir / "rollout-empty.jsonl", "");
    write_file(dir / "rollout-broken.jsonl", "{\n{\"payload\":{\"id\":\"x\"}}\n");

    auto meta = read_rollout_meta(
        dir / "rollout-2025-01-02T03-04-05-0199aaaa-bbbb-7ccc-8ddd-eeeeeeeeeeee.jsonl");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->id, "0199aaaa-bbbb-7ccc-8ddd-eeeeeeeeeeee");
    EXPECT_EQ(meta->cwd, "/w");
    EXPECT_FALSE(meta->model);

    meta = read_rollout_meta(dir / "rollout-short.jsonl");
    ASSERT_TRUE(meta);
    // A name without a UUID gives the file stem as id, and a missing cwd reads as empty.
    EXPECT_EQ(meta->id, "rollout-short");
    EXPECT_EQ(meta->model, "m");
    EXPECT_EQ(meta->cwd, "");

    meta = read_rollout_meta(dir / "rollout-id.jsonl");
    ASSERT_TRUE(meta);
    // An id in the payload wins over the stem, a cwd that is a number reads as empty, and the
    // spaces and CRLF around the line are accepted.
    EXPECT_EQ(meta->id, "given");
    EXPECT_EQ(meta->cwd, "");

    EXPECT_FALSE(read_rollout_meta(dir / "rollout-empty.jsonl"));
    // An empty file, or a first line that is not JSON, gives no meta even when a later line is
    // valid.
    EXPECT_FALSE(read_rollout_meta(dir / "rollout-broken.jsonl"));
    EXPECT_FALSE(read_rollout_meta(dir / "missing.jsonl"));
}

}  // namespace
}  // namespace tandrel::convert
