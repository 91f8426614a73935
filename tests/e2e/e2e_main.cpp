// The window with test-only rows beside the application's table: commands
// that emit events the way the start-up snapshot thread will.

#include <string>
#include <thread>

#include "shell/run.hpp"

namespace {

using tandrel::AppHandle;
using tandrel::command;
using tandrel::CommandTable;
using tandrel::Status;

const CommandTable& e2e_commands() {
    static const CommandTable table{{
        // 40 numbered events from a background thread and one from the main
        // thread, which must arrive in emit order.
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

int main(int argc, char** argv) { return tandrel::shell::run(argc, argv, &e2e_commands()); }
