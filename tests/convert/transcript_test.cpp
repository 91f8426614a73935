/*
 * Renders whole session files to Markdown through session_transcript. It resolves the query as the
 * resolve tests do, reads each record, and writes a header of cwd and model, a rule, and then a
 * heading per turn. Under each heading come text, quoted thinking, tool calls with their input
 * JSON, and tool results in code fences. Claude turns come from message.content, Codex turns from
 * response_item payloads, and only an unresolvable session is an error.
 */
#include "convert/transcript.hpp"

#include <gtest/gtest.h>

#include "convert/session_files.hpp"

namespace tandrel::convert {
namespace {

using nlohmann::json;
using tandrel::testing::TempHome;
using tandrel::testing::write_file;
using testing::jsonl;

TEST(SessionTranscript, RendersAClaudeCodeSession) {
    TempHome home;
    const auto claude = home / ".claude";
    // The JSON is 6 characters for {"k":" plus 193 plus 2 for "}, which makes 201.
    const std::string long_input(193, 'i');  // with the key, 201 characters of JSON
    // 401 characters in all, two of them leading spaces.
    const std::string result401 = "  " + std::string(399, 'r');
    write_file(
        claude / "projects/-w/s1.jsonl",
        jsonl({
            {{"type", "user"}, {"cwd", "/w"}, {"message", {{"content", "  Hello \xC3\xA9  "}}}},
            {{"type", "assistant"},
             {"message",
              {{"model", "m"},
               {"content",
                json::array({
                    {{"type", "thinking"}, {"thinking", "\nfirst\nsecond\n"}},
                    {{"type", "text"}, {"text", ""}},
                    {{"type", "tool_use"}, {"name", "Bash"}, {"input", {{"command", "ls"}}}},
                    {{"type", "tool_use"}, {"name", "Big"}, {"input", {{"k", long_input}}}},
                    {{"type", "tool_use"},
                     {"name", "Fits"},
                     {"input", {{"k", std::string(192, 'i')}}}},
                })}}}},
            {{"type", "user"},
             {"message",
              {{"content",
                json::array({
                    {{"type", "tool_result"}, {"content", " out \n"}},
                    {{"type", "tool_result"}, {"content", result401}, {"is_error", true}},
                })}}}},
        }));
    // Thinking is trimmed and each of its lines quoted, and the empty text block still leaves an
    // empty paragraph. Tool input is cut at 200 characters: Big's 201 lose the closing brace to
    // the marker, while Fits' exactly 200 stay whole. Results are cut to 400 characters before
    // trimming: the two spaces plus 398 r fill the limit, so 398 remain.
    const std::string expected =
        "**cwd** `/w`  \xC2\xB7  **model** `m`\n\n---\n\n"
        "### \xF0\x9F\xA7\x91 User\n\n"
        "Hello \xC3\xA9\n\n"
        "### \xF0\x9F\xA4\x96 Assistant\n\n"
        "> \xF0\x9F\xA7\xA0 first\n> second\n\n"
        "\n\n"
        "\xE2\x86\x92 **Bash**(`{\"command\":\"ls\"}`)\n\n"
        "\xE2\x86\x92 **Big**(`{\"k\":\"" +
        std::string(193, 'i') +
        "\"\xE2\x80\xA6`)\n\n"
        "\xE2\x86\x92 **Fits**(`{\"k\":\"" +
        std::string(192, 'i') +
        "\"}`)\n\n"
        "### \xF0\x9F\xA7\x91 User\n\n"
        "\xE2\x86\x90 result\n```\nout\n```\n\n"
        "\xE2\x86\x90 error\n```\n" +
        std::string(398, 'r') + "\xE2\x80\xA6\n```\n\n";
    // "s1" resolves through the Claude search of projects.
    const auto md = session_transcript("s1", claude, "claude");
    ASSERT_TRUE(md) << md.error();
    EXPECT_EQ(*md, expected);
}

TEST(SessionTranscript, RendersACodexRollout) {
    TempHome home;
    const auto codex = home / ".codex";
    write_file(codex / "sessions/2025/01/01/rollout-2025-01-01T00-00-00-x1.jsonl",
               jsonl({
                   {{"type", "session_meta"}, {"payload", {{"cwd", "/c"}}}},
                   {{"type", "response_item"},
                    {"payload",
                     {{"type", "message"},
                      {"role", "user"},
                      {"content", json::array({{{"type", "input_text"}, {"text", "go"}}})}}}},
                   {{"type", "response_item"},
                    {"payload", {{"type", "function_call_output"}, {"output", "done"}}}},
               }));
    // A rollout with no model gives a header with cwd alone, and a function_call_output is shown
    // as a result.
    const auto md = session_transcript("x1", codex, "codex");
    ASSERT_TRUE(md) << md.error();
    EXPECT_EQ(*md,
              "**cwd** `/c`\n\n---\n\n### \xF0\x9F\xA7\x91 User\n\ngo\n\n"
              "\xE2\x86\x90 result\n```\ndone\n```\n\n");
}

TEST(SessionTranscript, CutsAtCharactersNeverInsideOne) {
    TempHome home;
    std::string accents;
    // 401 two-byte characters, 802 bytes.
    for (int i = 0; i < 401; ++i) accents += "\xC3\xA9";
    write_file(
        home / ".claude/projects/-w/u.jsonl",
        jsonl({{{"type", "user"},
                {"message",
                 {{"content", json::array({{{"type", "tool_result"}, {"content", accents}}})}}}}}));
    // A query that includes the .jsonl extension resolves too.
    const auto md = session_transcript("u.jsonl", home / ".claude", "claude");
    ASSERT_TRUE(md);
    // The cut counts characters, not bytes: 400 characters are the first 800 bytes, so the marker
    // never follows half a character.
    EXPECT_EQ(*md, "\n\n---\n\n### \xF0\x9F\xA7\x91 User\n\n\xE2\x86\x90 result\n```\n" +
                       accents.substr(0, 800) + "\xE2\x80\xA6\n```\n\n");
}

TEST(SessionTranscript, NothingFoundAndNothingReadable) {
    TempHome home;
    EXPECT_EQ(session_transcript("nope", home / ".claude", "claude").error(),
              "Session not found: nope");
    EXPECT_EQ(session_transcript("nope", home / ".codex", "codex").error(),
              "Session not found: nope");
    write_file(home / ".claude/projects/-w/empty.jsonl", "garbage\n");
    // A file with no readable record still yields a transcript: an empty header and the rule.
    EXPECT_EQ(*session_transcript("empty", home / ".claude", "claude"), "\n\n---\n\n");
    // A turn whose role is not exactly "user" is the assistant's.
    write_file(home / ".claude/projects/-w/a.jsonl",
               jsonl({{{"type", "assistant"}, {"message", {{"content", "x"}}}}}));
    // With the tool name "other" the file is still found by the Claude search.
    EXPECT_EQ(*session_transcript("a.jsonl", home / ".claude", "other"),
              "\n\n---\n\n### \xF0\x9F\xA4\x96 Assistant\n\nx\n\n");
}

}  // namespace
}  // namespace tandrel::convert
