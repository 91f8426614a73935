// The window with test-only rows beside the application's table, for what no
// product command exercises yet: a result record, a body's error text, change
// records from the page, and events sent from another thread.

#include <string>
#include <thread>
#include <vector>

#include "bridge/change_records.hpp"
#include "shell/run.hpp"

namespace {

using tandrel::AppHandle;
using tandrel::command;
using tandrel::CommandTable;
using tandrel::Result;
using tandrel::Status;
using tandrel::bridge::LibraryCellChange;

struct Echo {
    std::string text;
    std::vector<LibraryCellChange> changes;
};

void to_json(nlohmann::ordered_json& j, const Echo& e) {
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    for (const auto& c : e.changes) {
        changes.push_back({{"row_id", c.row_id},
                           {"target_install_id", c.target_install_id},
                           {"wants", c.wants},
                           {"source_install_id", c.source_install_id
                                                     ? nlohmann::ordered_json(*c.source_install_id)
                                                     : nlohmann::ordered_json(nullptr)}});
    }
    j = nlohmann::ordered_json{{"text", e.text}, {"changes", changes}};
}

const CommandTable& e2e_commands() {
    static const CommandTable table{{
        command("e2e_echo", {"text", "changes"},
                [](std::string text, std::vector<LibraryCellChange> changes) -> Result<Echo> {
                    if (text == "refuse") return tandrel::fail("Refused — as asked: “refuse”");
                    return Echo{std::move(text), std::move(changes)};
                }),
        // 40 numbered events from a background thread, then one from the main
        // thread; the page must get them in that order.
        command("e2e_emit_burst", {"event"},
                [](AppHandle& app, std::string event) -> Status {
                    std::thread worker([&app, event] {
                        for (int i = 0; i < 40; ++i) (void)app.emit(event, {{"n", i}});
                    });
                    worker.join();
                    return app.emit(event, {{"n", 40}, {"from", "main"}});
                }),
    }};
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    return tandrel::shell::run(argc, argv, &e2e_commands());
}
