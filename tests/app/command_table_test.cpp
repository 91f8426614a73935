// The command table held against the whole contract: the 73 commands with
// their argument keys in order ("app" for the application handle). A command
// joins the table together with its body, so a name still missing is reported,
// never failed on; a name outside the list, a repeated name or a row whose
// keys differ from the contract fails.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app.hpp"

namespace tandrel {
namespace {

// One contract row: a command name and its argument keys in the order the command's parameters
// must declare them, with "app" where the application handle is taken.
struct Contract {
    const char* name;
    std::vector<std::string> keys;
};

// Built once, on first call, as a function-local static, so both tests read the same vector and
// the pointers the second test keeps into it stay valid. The group comments only order the list
// for reading; their order is not checked against the table.
const std::vector<Contract>& contract() {
    static const std::vector<Contract> all = {
        // Profiles and installs.
        {"list_desktop_installs", {}},
        {"list_code_installs", {}},
        {"list_codex_installs", {}},
        {"create_desktop_profile", {"name"}},
        {"create_code_profile", {"name", "seedFromDefault"}},
        {"create_codex_profile", {"name"}},
        {"launch_desktop_install", {"installId"}},
        {"launch_codex_install", {"installId"}},
        {"delete_desktop_profile", {"installId", "deleteData"}},
        {"delete_codex_profile", {"installId", "deleteData"}},
        {"get_profile_stats", {"installId"}},
        {"read_text_file", {"path"}},
        {"write_text_file", {"path", "content"}},
        {"delete_content_path", {"app", "path"}},
        // Shell services.
        {"open_url", {"url"}},
        {"reveal_path", {"path"}},
        {"send_feedback", {"message", "email"}},
        // Snapshots.
        {"list_backups", {}},
        {"create_backup", {"app", "reason", "label"}},
        {"restore_backup", {"app", "id"}},
        // Content library.
        {"list_library_mcp", {}},
        {"list_library_cowork_skills", {}},
        {"list_skills_library", {}},
        {"list_claude_skills_library", {}},
        {"list_library_preferences", {}},
        {"list_claude_memory_library", {}},
        {"list_codex_skills_library", {}},
        {"list_codex_mcp_library", {}},
        {"list_codex_preferences_library", {}},
        {"list_codex_memory_library", {}},
        {"list_mcp_cross_library", {}},
        {"list_memory_library", {}},
        {"list_library_extensions", {}},
        {"apply_library_changes", {"app", "kind", "changes"}},
        {"import_memory_file", {"app", "source", "target"}},
        {"read_mcp_server", {"configPath", "server"}},
        {"write_mcp_server", {"configPath", "server", "body"}},
        {"delete_mcp_server", {"app", "configPath", "server"}},
        {"list_pair_sharing", {"sourceDataDir", "targetDataDir"}},
        {"apply_pair_sharing", {"sourceDataDir", "targetDataDir", "changes"}},
        {"list_pair_mcp_sharing", {"sourceDataDir", "targetDataDir"}},
        {"apply_pair_mcp_sharing", {"sourceDataDir", "targetDataDir", "changes"}},
        {"list_pair_cowork_skills_sharing", {"sourceDataDir", "targetDataDir"}},
        {"apply_pair_cowork_skills_sharing", {"sourceDataDir", "targetDataDir", "changes"}},
        {"list_pair_preference_sharing", {"sourceDataDir", "targetDataDir"}},
        {"apply_pair_preference_sharing", {"sourceDataDir", "targetDataDir", "changes"}},
        {"list_extension_matrix", {"sourceDataDir", "targetDataDir"}},
        {"list_extension_library", {}},
        {"copy_selected_extensions", {"sourceDataDir", "targetDataDir", "extensionIds"}},
        {"copy_extension_to_targets", {"sourceDataDir", "targetDataDirs", "extensionId"}},
        // Session conversion.
        {"import_claude_session_to_codex", {"source"}},
        // Sessions and code history.
        {"list_claude_sessions_library", {}},
        {"list_codex_sessions_library", {}},
        {"list_library_code_history", {}},
        {"list_library_cowork_sessions", {}},
        {"list_all_sessions", {}},
        {"list_session_share_grid", {"kind", "projectId"}},
        {"get_session_transcript", {"installId", "sessionId", "world"}},
        {"export_session", {"installId", "sessionId", "world", "format"}},
        {"delete_session_file", {"app", "installId", "sessionId", "world"}},
        {"list_claude_sessions_for_project", {"installId", "projectId"}},
        {"list_codex_sessions_for_project", {"installId", "cwd"}},
        {"list_sessions_for_project", {"installId", "rowId", "isCowork"}},
        {"list_code_history", {"configDir"}},
        {"import_codex_session_to_claude", {"source"}},
        {"import_codex_project_to_claude", {"installId", "cwd"}},
        {"import_claude_project_to_codex", {"installId", "projectId"}},
        {"import_all_codex_to_claude", {"installId"}},
        {"import_all_claude_to_codex", {"installId"}},
        {"list_pair_desktop_code_history", {"sourceDataDir", "targetDataDir"}},
        {"apply_pair_desktop_code_history", {"sourceDataDir", "targetDataDir", "change"}},
        {"list_pair_code_history_sharing", {"sourceConfigDir", "targetConfigDir"}},
        {"apply_pair_code_history_sharing", {"sourceConfigDir", "targetConfigDir", "changes"}},
    };
    return all;
}

// Turns a table row's parameters into a contract row's shape: a handle parameter gives the literal
// "app" and every other parameter its JSON key. A row declared with the handle, then "kind" and
// "changes", gives {"app","kind","changes"}.
std::vector<std::string> keys_of(const CommandRow& row) {
    std::vector<std::string> keys;
    for (const auto& p : row.params)
        keys.push_back(p.kind == CommandParam::Kind::app ? "app" : p.key);
    return keys;
}

// Checks the list itself: 73 entries and 73 distinct names, so a name written twice in the list
// leaves the set at 72.
TEST(CommandTableContract, TheListHoldsSeventyThreeNames) {
    std::set<std::string> names;
    for (const auto& c : contract()) names.insert(c.name);
    EXPECT_EQ(contract().size(), 73u);
    EXPECT_EQ(names.size(), 73u);
}

// Rows are checked against the contract by name, and contract names missing from the table are
// then gathered for a report.
TEST(CommandTableContract, EveryRowIsACommandOfTheListWithItsKeys) {
    std::map<std::string, const Contract*> by_name;
    for (const auto& c : contract()) by_name[c.name] = &c;

    std::set<std::string> present;
    for (const CommandRow& row : command_table().rows()) {
        // A name already seen makes `insert` return false, so a repeated row fails here yet still
        // has its keys compared below.
        EXPECT_TRUE(present.insert(row.name).second) << "repeated: " << row.name;
        const auto it = by_name.find(row.name);
        if (it == by_name.end()) {
            // An unknown name skips the key comparison, since there is nothing to compare against.
            ADD_FAILURE() << "not a command of the contract (misspelt or extra): " << row.name;
            continue;
        }
        // Keys are compared as ordered vectors, so the right keys in another order fail just as a
        // missing or extra key does.
        EXPECT_EQ(keys_of(row), it->second->keys) << row.name;
    }

    std::vector<std::string> missing;
    // A contract name absent from the table is only gathered, not failed.
    for (const auto& c : contract())
        if (!present.contains(c.name)) missing.push_back(c.name);
    std::string list;
    // Joins the names with ", ": two missing names a and b give "a, b".
    for (const auto& name : missing) list += (list.empty() ? "" : ", ") + name;
    // The count printed is 73 less the number missing; the same list is stored as a test property,
    // empty when nothing is missing.
    std::cout << "[ progress ] " << (73 - missing.size()) << " of 73 commands in the table"
              << (missing.empty() ? "" : "; still missing: " + list) << "\n";
    ::testing::Test::RecordProperty("missing_commands", list);
}

}  // namespace
}  // namespace tandrel
