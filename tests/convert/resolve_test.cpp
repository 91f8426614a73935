/*
 * Checks how a session query becomes a file. For Claude, only .jsonl files exactly one level
 * inside the project folders are searched, in path order. For Codex, rollout paths under sessions
 * are searched first, then the thread names in session_index.jsonl. A query naming an existing
 * path is returned as is, and resolve_session_file picks the search from the tool name.
 */
#include "convert/resolve.hpp"

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel::convert {
namespace {

namespace fs = std::filesystem;
using tandrel::testing::make_link;
using tandrel::testing::TempHome;
using tandrel::testing::write_file;

// Prints an optional path or "(none)" so that failing comparisons read plainly.
std::string text(const std::optional<paths::Path>& p) {
    return p ? p->string() : "(none)";
}

TEST(ResolveClaudeSession, SearchesOneLevelOfProjectsInPathOrder) {
    TempHome home;
    const auto claude = home / ".claude";
    const auto projects = claude / "projects";
    write_file(projects / "-w-b/bbbb-2222.jsonl", "");
    write_file(projects / "-w-b/aaaa-1111.jsonl", "");
    write_file(projects / "-w-a/cccc-1111.jsonl", "");
    write_file(projects / "-w-a/notes.txt", "");
    write_file(projects / "-w-a/sub/dddd-9999.jsonl", "");
    write_file(home / "real/eeee.jsonl", "");
    // A linked project folder is searched like a real one.
    make_link((home / "real").string(), projects / "-w-linked");
    write_file(projects / "stray.jsonl", "");

    struct Case {
        std::string query;
        std::string expected;
    };
    // An empty query takes the last file in path order, and a non-empty one the first match.
    // "-w-b" matches through the folder name, so aaaa wins over bbbb by file name; "1111" picks
    // -w-a over -w-b by folder name.
    const Case cases[] = {
        {"", (projects / "-w-linked/eeee.jsonl").string()},      // last file of last folder
        {"1111", (projects / "-w-a/cccc-1111.jsonl").string()},  // first folder by name wins
        {"-w-b", (projects / "-w-b/aaaa-1111.jsonl").string()},
        {"eeee", (projects / "-w-linked/eeee.jsonl").string()},
        {"BBBB", "(none)"},                                    // case counts
        {"dddd", "(none)"},                                    // only one level deep
        {"notes", "(none)"},                                   // only .jsonl
        {"stray", "(none)"},                                   // not inside a project folder
        {(home / "real").string(), (home / "real").string()},  // anything that exists
        {(home / "gone").string(), "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(resolve_claude_session(c.query, claude)), c.expected) << c.query;

    // Without a projects folder nothing is found, not even for the empty query.
    EXPECT_EQ(text(resolve_claude_session("", home / "nothing")), "(none)");
    EXPECT_EQ(resolve_session_file("1111", claude, "claude"), projects / "-w-a/cccc-1111.jsonl");
    // An empty tool name falls back to the Claude search.
    EXPECT_EQ(resolve_session_file("1111", claude, ""), projects / "-w-a/cccc-1111.jsonl");
}

TEST(ResolveCodexSession, PathsFirstThenThreadNames) {
    TempHome home;
    const auto codex = home / ".codex";
    const auto day1 = codex / "sessions/2025/01/31";
    const auto day2 = codex / "sessions/2025/02/01";
    // Paths sort by day folder and then by the time in the name, so in day2 the 08-00 rollout
    // precedes the 09-00 one.
    write_file(day1 / "rollout-2025-01-31T10-00-00-aaaa.jsonl", "");
    write_file(day2 / "rollout-2025-02-01T09-00-00-bbbb.jsonl", "");
    write_file(day2 / "rollout-2025-02-01T08-00-00-cccc.jsonl", "");
    write_file(codex / "session_index.jsonl",
               "{\"id\":\"zzzz\",\"thread_name\":\"Fix the parser\"}\n"
               "not json\n\n"
               "{\"id\":\"cccc\",\"thread_name\":\"Fix the parser again\"}\n"
               "{\"id\":5,\"thread_name\":\"Numbered\"}\n"
               "{\"id\":\"\",\"thread_name\":\"Unnamed\"}\n");

    struct Case {
        std::string query;
        std::string expected;
    };
    // "parser" matches no path, so thread names are tried; of the two names containing it, only
    // cccc has a rollout, and that is returned. The empty id of "Unnamed" still resolves to the
    // first rollout in path order, while an empty query takes the last. A numeric id finds
    // nothing, and the broken index lines are passed over.
    const Case cases[] = {
        {"", (day2 / "rollout-2025-02-01T09-00-00-bbbb.jsonl").string()},
        {"aaaa", (day1 / "rollout-2025-01-31T10-00-00-aaaa.jsonl").string()},
        {"2025-02", (day2 / "rollout-2025-02-01T08-00-00-cccc.jsonl").string()},
        {"parser", (day2 / "rollout-2025-02-01T08-00-00-cccc.jsonl").string()},
        {"Unnamed", (day1 / "rollout-2025-01-31T10-00-00-aaaa.jsonl").string()},
        {"Numbered", "(none)"},
        {"AAAA", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(resolve_codex_session(c.query, codex)), c.expected) << c.query;
    EXPECT_EQ(resolve_session_file("aaaa", codex, "codex"),
              day1 / "rollout-2025-01-31T10-00-00-aaaa.jsonl");

    // Without a sessions folder the index is never asked.
    write_file(home / "bare/session_index.jsonl", "{\"id\":\"\",\"thread_name\":\"x\"}\n");
    EXPECT_EQ(text(resolve_codex_session("x", home / "bare")), "(none)");
    fs::create_directories(home / "empty/sessions");
    // An empty sessions folder gives nothing, even for the empty query.
    EXPECT_EQ(text(resolve_codex_session("", home / "empty")), "(none)");
}

}  // namespace
}  // namespace tandrel::convert
