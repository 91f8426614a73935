#pragma once
// What the shell's parts share while the application runs: the GTK
// application, window `main` with its web view, the event channel and the
// application handle given to the commands.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "app.hpp"
#include "shell/event_channel.hpp"
#include "shell/updater_glue.hpp"

namespace tandrel::shell {

struct Options {
    bool automation = false;  // driven by WebKitWebDriver
    bool dev_server = false;  // the front end comes from the development server
    // Rows beside the application's table (the end-to-end build's test rows).
    const CommandTable* extra_commands = nullptr;
};

struct Shell {
    Options options;
    GtkApplication* app = nullptr;
    GtkWindow* window = nullptr;  // labelled "main"
    WebKitWebView* view = nullptr;
    std::shared_ptr<EventChannel> events = std::make_shared<EventChannel>();
    ShellAppHandle handle{events};
    // Declared after the handle it emits through, so it stops first.
    std::unique_ptr<UpdaterGlue> updater;

    // How the process ends once the event loop returns.
    int exit_code = 0;
    bool restart = false;
    std::vector<std::string> argv;  // as started, for a restart
    std::string executable;         // resolved at start: an update replaces the file
};

}  // namespace tandrel::shell
