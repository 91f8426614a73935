/*
 * Keeps the application's one command table and routes a request by name to its row. command_table
 * builds the rows once, on first use. dispatch finds a name by scanning the rows in order and runs
 * that row, which decodes the arguments and calls the body. dispatch answers none for a name not
 * in the table, so the caller decides how to report it; the two formatting helpers give the texts
 * for an unknown command and a rejected argument.
 */
#include "app.hpp"

#include "commands.hpp"
#include "convert/import.hpp"
#include "profiles/codex_lifecycle.hpp"
#include "profiles/guarded_files.hpp"
#include "profiles/installs.hpp"
#include "profiles/profile_lifecycle.hpp"
#include "profiles/profile_stats.hpp"
#include "snapshots/commands.hpp"

namespace tandrel {

// Scans in table order and returns the first match, so a second row with the same name could never
// be reached. The pointer stays valid for as long as the table lives.
const CommandRow* CommandTable::find(std::string_view name) const {
    for (const CommandRow& row : rows_)
        if (row.name == name) return &row;
    return nullptr;
}

// Rows are grouped by subsystem. A command joins the table together with its
// body; until then its name is answered with "Command {} not found".
const CommandTable& command_table() {
    // A function-local static is built once, on the first call, and the language makes that first
    // build thread-safe. Every later call returns this same table.
    static const CommandTable table{{
        // Profiles and installs.
        command("list_desktop_installs", &profiles::list_desktop_installs),
        command("list_code_installs", &profiles::list_code_installs),
        command("list_codex_installs", &profiles::list_codex_installs),
        command("create_desktop_profile", {"name"}, &profiles::create_desktop_profile),
        command("create_code_profile", {"name", "seedFromDefault"}, &profiles::create_code_profile),
        command("create_codex_profile", {"name"}, &profiles::create_codex_profile),
        command("launch_desktop_install", {"installId"}, &profiles::launch_desktop_install),
        command("launch_codex_install", {"installId"}, &profiles::launch_codex_install),
        command("delete_desktop_profile", {"installId", "deleteData"},
                &profiles::delete_desktop_profile),
        command("delete_codex_profile", {"installId", "deleteData"},
                &profiles::delete_codex_profile),
        command("get_profile_stats", {"installId"}, &profiles::get_profile_stats),
        command("read_text_file", {"path"}, &profiles::read_text_file),
        command("write_text_file", {"path", "content"}, &profiles::write_text_file),
        command("delete_content_path", {"path"},
                [](AppHandle& app, const std::string& path) {
                    // The snapshot's result is not checked, so the delete goes ahead whether or
                    // not the snapshot was taken.
                    snapshots::snapshot_before_mutation(app, "before-delete",
                                                        "Before deleting content");
                    return profiles::delete_content_path(path);
                }),

        // Shell services.
        command("open_url", {"url"}, &commands::open_url),
        command("reveal_path", {"path"}, &commands::reveal_path),
        command("send_feedback", {"message", "email"}, &commands::send_feedback),

        // Snapshots.
        command("list_backups", &commands::list_backups),
        command("create_backup", {"reason", "label"}, &commands::create_backup),
        command("restore_backup", {"id"}, &commands::restore_backup),

        // Content library.

        // Session conversion.
        command("import_claude_session_to_codex", {"source"},
                &convert::import_claude_session_to_codex),

        // Sessions and code history.
    }};
    return table;
}

std::optional<CommandReply> dispatch(const CommandTable& table, AppHandle& app,
                                     std::string_view name, const CommandArgs& args) {
    const CommandRow* row = table.find(name);
    // An unknown name gives nullopt, which is kept apart from a reply that carries an error text.
    if (!row) return std::nullopt;
    return row->run(app, args);
}

std::optional<CommandReply> dispatch(AppHandle& app, std::string_view name,
                                     const CommandArgs& args) {
    // Same as the overload above, against the application's own table.
    return dispatch(command_table(), app, name, args);
}

std::string command_not_found(std::string_view name) {
    return fmt::format("Command {} not found", name);
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, why);
}

}  // namespace tandrel
