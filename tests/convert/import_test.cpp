/*
 * Tests the two import directions end to end against a temporary home folder. A JSON-lines
 * transcript under .claude/projects becomes a rollout under .codex/sessions plus a line in
 * session_index.jsonl, and a rollout becomes a transcript under .claude/projects in a folder named
 * after its working folder. Each test writes fixture files, calls import_claude_session_to_codex
 * or import_codex_session_to_claude_in, and checks the result fields, their JSON form and the
 * lines written. Failures must carry exact error texts and leave no output folder behind.
 */
#include "convert/import.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <regex>

#include <gtest/gtest.h>

#include "convert/claude_session.hpp"
#include "convert/session_files.hpp"

namespace tandrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tandrel::testing::TempHome;
using tandrel::testing::write_file;
using testing::files_under;
using testing::json_lines;
using testing::jsonl;

// Builds the exact text expected when a source matches no session, with the source echoed in
// quotes.
std::string project_message(const std::string& source) {
    return "No Claude Code session found for project \"" + source +
           "\". Open it in `claude` first so it has a transcript to export.";
}

json user_text(const std::string& cwd, const std::string& text) {
    return {{"type", "user"}, {"cwd", cwd}, {"message", {{"role", "user"}, {"content", text}}}};
}

// Sets both access and modification times to the given seconds, so the choice of the newest
// session does not depend on write order; utimensat returns 0 on success.
void set_mtime(const fs::path& p, std::time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// A session of one user text and one assistant record with a text and a tool call.
const std::string kSmallSession = jsonl({
    user_text("/work/proj", "list files"),
    {{"type", "assistant"},
     {"cwd", "/work/proj"},
     {"message",
      {{"model", "claude-opus-4-1"},
       {"content", json::array({{{"type", "text"}, {"text", "Listing"}},
                                {{"type", "tool_use"},
                                 {"id", "toolu_1"},
                                 {"name", "Bash"},
                                 {"input", {{"command", "ls"}}}}})}}}},
});

// Two sessions for /work/proj and one for /work/other; 1111-aaaa gets the later mtime, so it
// counts as newer even though 9999-zzzz sorts after it.
class ImportClaudeSession : public ::testing::Test {
  protected:
    void SetUp() override {
        projects_ = home_ / ".claude/projects";
        // The same content is used for both sessions, so only the file name and mtime tell them
        // apart.
        write_file(projects_ / "-work-proj/1111-aaaa.jsonl", kSmallSession);
        write_file(projects_ / "-work-proj/9999-zzzz.jsonl", kSmallSession);
        write_file(projects_ / "-work-other/2222-bbbb.jsonl",
                   jsonl({user_text("/work/other", "other project")}));
        set_mtime(projects_ / "-work-proj/1111-aaaa.jsonl", 2'000'000'000);
        set_mtime(projects_ / "-work-proj/9999-zzzz.jsonl", 1'000'000'000);
    }

    // Returns the only rollout written under .codex/sessions, recording a failure and returning an
    // empty path when the count is not exactly one.
    fs::path single_rollout() {
        const auto files = files_under(home_ / ".codex/sessions");
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files[0];
    }

    // Points HOME at a temporary folder, as the Home test in ir_test shows; every fixture path
    // hangs off it.
    TempHome home_;
    fs::path projects_;
};

TEST_F(ImportClaudeSession, ByWorkingFolderTakesTheNewestSession) {
    // A working-folder source chooses among that folder's sessions by mtime: 1111-aaaa at
    // 2'000'000'000 beats 9999-zzzz at 1'000'000'000.
    const auto result = import_claude_session_to_codex("/work/proj");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->from, (projects_ / "-work-proj/1111-aaaa.jsonl").string());
    EXPECT_EQ(result->cwd, "/work/proj");
    EXPECT_EQ(result->turns, 4u);  // the meta line and three blocks
    EXPECT_EQ(result->picker, "maybe");
    EXPECT_EQ(result->path, single_rollout().string());

    // The result converts to JSON with keys in exactly this order, which comparing ordered_json
    // dumps verifies.
    nlohmann::ordered_json out = *result;
    EXPECT_EQ(out.dump(), nlohmann::ordered_json({{"from", result->from},
                                                  {"path", result->path},
                                                  {"session_id", result->session_id},
                                                  {"cwd", "/work/proj"},
                                                  {"turns", 4},
                                                  {"picker", "maybe"}})
                              .dump());

    const auto lines = json_lines(result->path);
    ASSERT_EQ(lines.size(), 4u);
    // The first line is the session meta, and it carries both the cwd and the new session id.
    EXPECT_EQ(lines[0]["payload"]["cwd"], "/work/proj");
    EXPECT_EQ(lines[0]["payload"]["id"], result->session_id);
    EXPECT_EQ(lines[1]["payload"]["content"][0]["text"], "list files");
    // The tool input object is serialized into a compact JSON string under arguments, and the
    // tool_use id becomes call_id.
    EXPECT_EQ(lines[3]["payload"], json({{"arguments", "{\"command\":\"ls\"}"},
                                         {"call_id", "toolu_1"},
                                         {"name", "Bash"},
                                         {"type", "function_call"}}));
    // One import appends one index line; its thread name is taken from the user text.
    const auto index = json_lines(home_ / ".codex/session_index.jsonl");
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0]["id"], result->session_id);
    EXPECT_EQ(index[0]["thread_name"], "list files");
}

TEST_F(ImportClaudeSession, ByIdAndByPartOfThePath) {
    struct Case {
        std::string source;
        fs::path from;
    };
    // An exact id, an id prefix, a path fragment that matches two sessions, and an empty source;
    // the fragment and the empty source pick by path order, not by mtime.
    const Case cases[] = {
        {"2222-bbbb", projects_ / "-work-other/2222-bbbb.jsonl"},
        {"9999", projects_ / "-work-proj/9999-zzzz.jsonl"},
        {"-work-proj", projects_ / "-work-proj/1111-aaaa.jsonl"},  // first in path order
        {"", projects_ / "-work-proj/9999-zzzz.jsonl"},            // last in path order
    };
    for (const auto& c : cases) {
        const auto result = import_claude_session_to_codex(c.source);
        ASSERT_TRUE(result) << c.source << ": " << result.error();
        EXPECT_EQ(result->from, c.from.string()) << c.source;
    }
    // Four successful imports leave four lines in the one index file, so repeated imports append
    // rather than replace.
    EXPECT_EQ(json_lines(home_ / ".codex/session_index.jsonl").size(), 4u);
}

TEST_F(ImportClaudeSession, TextsWhenNothingIsFound) {
    // Other profiles are not searched.
    write_file(home_ / ".claude-work/projects/-x/7777-cccc.jsonl", kSmallSession);
    fs::create_directories(home_ / "some/folder");
    const std::string full_path = (projects_ / "-work-proj/1111-aaaa.jsonl").string();
    const std::string folder = (home_ / "some/folder").string();
    // Each of these gets the project-style message: an id found only in another profile, a full
    // transcript path, a missing folder, an existing folder with no sessions, and an unknown id.
    for (const std::string& source :
         {std::string("7777-cccc"), full_path, std::string("/work/missing"), folder,
          std::string("no-such-id")}) {
        const auto result = import_claude_session_to_codex(source);
        ASSERT_FALSE(result) << source;
        EXPECT_EQ(result.error(), project_message(source));
    }
    // With the projects tree removed, the empty source gets the shorter message, and none of these
    // failures created the .codex folder.
    fs::remove_all(home_ / ".claude");
    EXPECT_EQ(import_claude_session_to_codex("").error(), "No Claude Code session found.");
    EXPECT_FALSE(fs::exists(home_ / ".codex"));
}

// The summary line carries a cwd but no turn, and an image-only user block converts to nothing, so
// the import fails, names the file, and writes nothing.
TEST_F(ImportClaudeSession, ASessionWithoutTurnsIsNoConversion) {
    const auto file = projects_ / "-work-proj/0000-empty.jsonl";
    write_file(file, jsonl({{{"type", "summary"}, {"cwd", "/work/proj"}},
                            {{"type", "user"},
                             {"message", {{"content", json::array({{{"type", "image"}}})}}}}}));
    const auto result = import_claude_session_to_codex("0000-empty");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Claude session has no convertible turns: " + file.string());
    EXPECT_FALSE(fs::exists(home_ / ".codex"));
}

// CODEX_HOME redirects the output; setting it to an empty string falls back to .codex under HOME.
TEST_F(ImportClaudeSession, WritesWhereCodexHomeSays) {
    home_.set_env("CODEX_HOME", (home_ / "codex-elsewhere").string());
    ASSERT_TRUE(import_claude_session_to_codex("2222"));
    EXPECT_EQ(files_under(home_ / "codex-elsewhere/sessions").size(), 1u);
    home_.set_env("CODEX_HOME", "");
    ASSERT_TRUE(import_claude_session_to_codex("2222"));
    EXPECT_EQ(files_under(home_ / ".codex/sessions").size(), 1u);
}

TEST_F(ImportClaudeSession, ReportsTheWritersErrors) {
    // A plain file where .codex should be makes directory creation fail, and the error starts with
    // Create followed by the sessions path.
    write_file(home_ / ".codex", "a file where the home should be");
    const auto result = import_claude_session_to_codex("2222");
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Create " + (home_ / ".codex/sessions/").string()))
        << result.error();
}

// With HOME unset, both defaults resolve under the root folder; a CODEX_HOME that is set wins over
// that fallback.
TEST(DefaultHomes, NeverFailForWantOfHome) {
    TempHome home;
    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(default_claude_home().native(), "/.claude");
    EXPECT_EQ(default_codex_home().native(), "/.codex");
    home.set_env("CODEX_HOME", "/elsewhere/codex");
    EXPECT_EQ(default_codex_home().native(), "/elsewhere/codex");
}

// The rollout sits under dated subfolders, and the transcript lands in a projects folder named
// after the cwd with slashes turned into dashes, so /srv/app becomes -srv-app.
TEST(ImportCodexSession, ConvertsIntoTheDefaultClaudeFolder) {
    TempHome home;
    const auto codex = home / "codex-a";
    const auto rollout = codex / "sessions/2025/03/04/rollout-2025-03-04T05-06-07-abcd.jsonl";
    write_file(
        rollout,
        jsonl({{{"type", "session_meta"},
                {"payload", {{"id", "abcd"}, {"cwd", "/srv/app"}, {"model", "gpt-5"}}}},
               {{"type", "response_item"},
                {"payload",
                 {{"type", "message"},
                  {"role", "user"},
                  {"content", json::array({{{"type", "input_text"}, {"text", "hi"}}})}}}},
               {{"type", "response_item"},
                {"payload",
                 {{"type", "message"},
                  {"role", "assistant"},
                  {"content", json::array({{{"type", "output_text"}, {"text", "hello"}}})}}}}}));
    // The codex folder is passed directly here rather than taken from the environment.
    const auto result = import_codex_session_to_claude_in("abcd", codex);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->from, rollout.string());
    EXPECT_EQ(result->turns, 2u);
    // This direction reports no picker value, and its JSON form shows picker as null.
    EXPECT_FALSE(result->picker);
    EXPECT_EQ(result->cwd, "/srv/app");
    EXPECT_EQ(result->path,
              (home / ".claude/projects/-srv-app" / (result->session_id + ".jsonl")).string());
    nlohmann::ordered_json out = *result;
    EXPECT_TRUE(out["picker"].is_null());
    const auto records = json_lines(result->path);
    ASSERT_EQ(records.size(), 2u);
    // The assistant record takes its model from session_meta, and output_text becomes a plain text
    // block.
    EXPECT_EQ(records[1]["message"],
              json({{"content", json::array({{{"text", "hello"}, {"type", "text"}}})},
                    {"model", "gpt-5"},
                    {"role", "assistant"}}));

    // An empty source shows as (latest) in the message; an unknown id is echoed as given.
    EXPECT_EQ(import_codex_session_to_claude_in("", home / "none").error(),
              "No Codex session found for: (latest)");
    EXPECT_EQ(import_codex_session_to_claude_in("zzz", codex).error(),
              "No Codex session found for: zzz");
}

// An empty content array and a rollout with only a meta line both give zero turns, and nothing is
// created under .claude.
TEST(ImportCodexSession, NothingToWriteIsNoConversion) {
    TempHome home;
    const auto codex = home / ".codex";
    const auto empty_texts = codex / "sessions/2025/01/01/rollout-empty-texts.jsonl";
    write_file(empty_texts,
               jsonl({{{"type", "session_meta"}, {"payload", {{"cwd", "/w"}}}},
                      {{"type", "response_item"},
                       {"payload",
                        {{"type", "message"}, {"role", "user"}, {"content", json::array()}}}}}));
    const auto no_items = codex / "sessions/2025/01/01/rollout-no-items.jsonl";
    write_file(no_items, jsonl({{{"type", "session_meta"}, {"payload", {{"cwd", "/w"}}}}}));
    for (const auto& rollout : {empty_texts, no_items}) {
        // The rollout's full file name also works as a source.
        const auto result = import_codex_session_to_claude_in(rollout.filename().string(), codex);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Codex session has no convertible turns: " + rollout.string());
    }
    EXPECT_FALSE(fs::exists(home / ".claude"));
}

// A second session_meta after the messages overrides the first, and even the first record carries
// /second, so the folder and model are settled only after the last line is read.
TEST(ImportCodexSession, ALaterMetaLineNamesTheFolderAndModel) {
    TempHome home;
    const auto codex = home / ".codex";
    const auto rollout = codex / "sessions/2025/01/01/rollout-2025-01-01T00-00-00-moved.jsonl";
    const auto message = [](const std::string& role, const std::string& text) {
        return json{{"type", "response_item"},
                    {"payload",
                     {{"type", "message"},
                      {"role", role},
                      {"content", json::array({{{"type", "input_text"}, {"text", text}}})}}}};
    };
    write_file(
        rollout,
        jsonl({{{"type", "session_meta"}, {"payload", {{"cwd", "/first"}, {"model", "m1"}}}},
               message("user", "q"),
               message("assistant", "a"),
               {{"type", "session_meta"}, {"payload", {{"cwd", "/second"}, {"model", "m2"}}}}}));
    const auto result = import_codex_session_to_claude_in("moved", codex);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->cwd, "/second");
    EXPECT_TRUE(result->path.starts_with((home / ".claude/projects/-second/").string()))
        << result->path;
    const auto records = json_lines(result->path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["cwd"], "/second");
    EXPECT_EQ(records[1]["message"]["model"], "m2");
    // Nothing is left where the first lines pointed.
    EXPECT_FALSE(fs::exists(home / ".claude/projects/-first"));
    EXPECT_EQ(files_under(home / ".claude").size(), 1u);
}

// Content given as a plain string still converts, so the failure comes from creating the project
// folder under a .claude that is a file, with the OS error text appended after a colon.
TEST(ImportCodexSession, ReportsTheWritersErrors) {
    TempHome home;
    const auto codex = home / ".codex";
    write_file(codex / "sessions/2025/01/01/rollout-x.jsonl",
               jsonl({{{"type", "session_meta"}, {"payload", {{"cwd", "/w"}}}},
                      {{"type", "response_item"},
                       {"payload", {{"type", "message"}, {"role", "user"}, {"content", "hi"}}}}}));
    write_file(home / ".claude", "a file");
    // An empty source takes the latest rollout, which here is the only one.
    const auto result = import_codex_session_to_claude_in("", codex);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Create " + (home / ".claude/projects/-w").string() +
                                  ": Not a directory (os error 20)");
}

// Text, reasoning, tool calls and results, an image, two models and
// non-ASCII text, from Claude Code to Codex and back.
TEST(RoundTrip, ClaudeToCodexAndBack) {
    TempHome home;
    // The source is later found by its file name, src-session, inside a project folder.
    const auto source = home / ".claude/projects/-work-proj/src-session.jsonl";
    write_file(
        source,
        jsonl({
            {{"type", "file-history-snapshot"}, {"snapshot", json::object()}},
            user_text("/work/proj", "Fix the \xE6\x97\xA5\xE6\x9C\xAC bug \xF0\x9F\x90\x9B"),
            {{"type", "assistant"},
             {"cwd", "/work/proj"},
             {"message",
              {{"model", "claude-opus-4-1"},
               {"content", json::array({{{"type", "thinking"}, {"thinking", "Look first."}},
                                        {{"type", "text"}, {"text", "Sure."}},
                                        {{"type", "tool_use"},
                                         {"id", "toolu_src"},
                                         {"name", "Bash"},
                                         {"input", {{"command", "ls"}, {"timeout", 5}}}}})}}}},
            {{"type", "user"},
             {"cwd", "/work/proj"},
             {"message",
              {{"content",
                json::array({{{"type", "tool_result"},
                              {"tool_use_id", "toolu_src"},
                              {"content", json::array({{{"type", "text"}, {"text", "a.txt"}},
                                                       {{"type", "image"}, {"source", "png"}}})}},
                             {{"type", "image"}, {"source", {{"data", "iVBOR"}}}}})}}}},
            {{"type", "assistant"},
             {"message",
              {{"model", "claude-sonnet-4-6"},
               {"content", json::array({{{"type", "text"}, {"text", "Done \xE2\x9C\x93"}}})}}}},
            {{"type", "user"}, {"message", {{"content", json::array({{{"type", "image"}}})}}}},
        }));

    // Seven payloads: the meta line, the user text, the reasoning, the assistant text, the tool
    // call, the tool result and the final text; the snapshot record and every image part are
    // dropped.
    const auto to_codex = import_claude_session_to_codex("src-session");
    ASSERT_TRUE(to_codex) << to_codex.error();
    EXPECT_EQ(to_codex->turns, 7u);
    std::vector<json> payloads;
    for (const auto& line : json_lines(to_codex->path)) payloads.push_back(line["payload"]);
    ASSERT_EQ(payloads.size(), 7u);
    EXPECT_EQ(payloads[2],
              json({{"summary", json::array({{{"text", "Look first."}, {"type", "summary_text"}}})},
                    {"type", "reasoning"}}));
    // The input object is serialized compactly, and the number stays unquoted.
    EXPECT_EQ(payloads[4]["arguments"], "{\"command\":\"ls\",\"timeout\":5}");
    // A tool result's content array flattens to its text, so the image inside it is lost.
    EXPECT_EQ(
        payloads[5],
        json({{"call_id", "toolu_src"}, {"output", "a.txt"}, {"type", "function_call_output"}}));

    // Converting back reads from default_codex_home, which resolves under the temporary HOME, and
    // looks the rollout up by the session id just written.
    const auto back = import_codex_session_to_claude_in(to_codex->session_id, default_codex_home());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->from, to_codex->path);
    // Seven payloads fold into four records: reasoning, text and the tool call share one assistant
    // record, and the meta line gives no record.
    EXPECT_EQ(back->turns, 4u);
    EXPECT_EQ(back->cwd, "/work/proj");
    const auto records = json_lines(back->path);
    ASSERT_EQ(records.size(), 4u);
    // The tool id is regenerated as toolu_ followed by 24 hex digits, and the tool result refers
    // to the new id, so the call and its result stay paired.
    const std::string new_tool_id = records[1]["message"]["content"][2]["id"];
    EXPECT_TRUE(std::regex_match(new_tool_id, std::regex("toolu_[0-9a-f]{24}")));
    const std::vector<json> messages = {
        {{"content",
          json::array({{{"text", "Fix the \xE6\x97\xA5\xE6\x9C\xAC bug \xF0\x9F\x90\x9B"},
                        {"type", "text"}}})},
         {"role", "user"}},
        {{"content",
          json::array({{{"text", "\xF0\x9F\xA7\xA0 (reasoning)\nLook first."}, {"type", "text"}},
                       {{"text", "Sure."}, {"type", "text"}},
                       {{"id", new_tool_id},
                        {"input", {{"command", "ls"}, {"timeout", 5}}},
                        {"name", "Bash"},
                        {"type", "tool_use"}}})},
         {"model", "claude-sonnet-4-6"},  // the rollout names no model
         {"role", "assistant"}},
        {{"content",
          json::array(
              {{{"content", "a.txt"}, {"tool_use_id", new_tool_id}, {"type", "tool_result"}}})},
         {"role", "user"}},
        {{"content", json::array({{{"text", "Done \xE2\x9C\x93"}, {"type", "text"}}})},
         {"model", "claude-sonnet-4-6"},
         {"role", "assistant"}},
    };
    // The records alternate user and assistant, and each carries the restored cwd and the new
    // session id.
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]["message"], messages[i]) << i;
        EXPECT_EQ(records[i]["type"], i % 2 == 0 ? "user" : "assistant");
        EXPECT_EQ(records[i]["cwd"], "/work/proj");
        EXPECT_EQ(records[i]["sessionId"], back->session_id);
    }
}

}  // namespace
}  // namespace tandrel::convert
