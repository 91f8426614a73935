#include "shell/run.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app_config.hpp"
#include "bridge/protocol.hpp"
#include "platform/window_decoration.hpp"
#include "shell/assets.hpp"
#include "shell/bridge_handler.hpp"
#include "shell/navigation.hpp"
#include "shell/shell.hpp"
#include "shell/shell_operations.hpp"
#include "snapshots/commands.hpp"
#include "update/updater.hpp"

namespace tandrel::shell {
namespace {

#ifdef TANDREL_DEV_SERVER
constexpr bool dev_server_build = true;
#else
constexpr bool dev_server_build = false;
#endif

// Window-event listener: a close request hides the window and is refused,
// every time, so closing never ends the application.
gboolean on_close_request(GtkWidget* window, GdkEvent*, gpointer) {
    hide_on_close(GTK_WINDOW(window));
    return TRUE;
}

// The page asks to close (window.close(), or a WebDriver close): the same
// close request as the window's own.
void on_view_close(WebKitWebView*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    if (shell.window) gtk_window_close(shell.window);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer) {
    // A crashed page comes back instead of leaving an empty window.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Shell*>(data)->view;
}

// The driver's session runs on window `main` itself.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    const std::string name(config::product_name);
    webkit_application_info_set_name(info, name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(std::string(config::version).c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major),
                                        static_cast<guint64>(minor), static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// Window `main` as the configuration describes it, not yet shown.
void create_main_window(Shell& shell) {
    WebKitWebContext* context = webkit_web_context_get_default();
    register_app_scheme(context);
    if (shell.options.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    install_bridge(shell, content);
    shell.view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
        "is-controlled-by-automation", shell.options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);

    WebKitSettings* settings = webkit_web_view_get_settings(shell.view);
    webkit_settings_set_enable_developer_extras(settings, shell.options.dev_server);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    guard_navigation(shell);
    g_signal_connect(shell.view, "close", G_CALLBACK(on_view_close), &shell);
    g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     nullptr);

    GtkWidget* window = gtk_application_window_new(shell.app);
    shell.window = GTK_WINDOW(window);
    const std::string title(config::window_title), label(config::window_label);
    gtk_widget_set_name(window, label.c_str());
    gtk_window_set_title(shell.window, title.c_str());
    gtk_window_set_default_size(shell.window, config::window_width, config::window_height);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_close_request), nullptr);

    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(window), overlay);
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(shell.view));
    // The window cannot be made smaller than its content's minimum.
    gtk_widget_set_size_request(GTK_WIDGET(shell.view), config::window_min_width,
                                config::window_min_height);

    shell.events->attach(shell.view);
    const std::string start(shell.options.dev_server ? bridge::dev_server_url
                                                     : bridge::app_start_url);
    webkit_web_view_load_uri(shell.view, start.c_str());
}

// The start-up hook: styles window `main` (each failure dropped) and starts
// the start-up snapshot.
void startup_hook(Shell& shell) {
    if (shell.window && shell.view) {
        (void)platform::window_set_overlay_titlebar(shell.window);
        (void)platform::window_set_button_inset(shell.window, config::window_button_inset_x,
                                                config::window_button_inset_y);
        (void)platform::window_set_transparent(shell.window);
    }
    // The start-up snapshot copies every profile's managed files: on a thread
    // of its own with its own copy of the handle, never joined, so neither the
    // window nor the first commands wait for it.
    std::thread(snapshots::take_startup_snapshot,
                std::shared_ptr<AppHandle>(std::make_shared<ShellAppHandle>(shell.handle)))
        .detach();
}

void on_startup(GApplication*, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    create_main_window(shell);
    startup_hook(shell);
    gtk_widget_show_all(GTK_WIDGET(shell.window));

    GSimpleAction* quit = g_simple_action_new("quit", nullptr);
    g_signal_connect_swapped(quit, "activate", G_CALLBACK(g_application_quit), shell.app);
    g_action_map_add_action(G_ACTION_MAP(shell.app), G_ACTION(quit));
    g_object_unref(quit);
    const char* quit_keys[] = {"<Primary>q", nullptr};
    gtk_application_set_accels_for_action(shell.app, "app.quit", quit_keys);
}

// Run-event callback: activation is the reopen request (a second launch, or
// the desktop's activate); it shows window `main` and focuses it.
void on_activate(GApplication*, gpointer data) {
    reopen(*static_cast<Shell*>(data));
}

[[noreturn]] void building_failed(std::string_view why) {
    std::fprintf(stderr, "error while building Tandrel: %.*s\n", static_cast<int>(why.size()),
                 why.data());
    std::fflush(stderr);
    std::_Exit(101);
}

}  // namespace

int run(int argc, char** argv, const CommandTable* extra_commands) {
    Shell shell;
    shell.options.extra_commands = extra_commands;
    shell.options.dev_server = dev_server_build;
    shell.argv.assign(argv, argv + argc);
    auto executable = update::running_executable();
    shell.executable = executable ? executable->string() : "/proc/self/exe";

    // Our own options never reach GApplication, which refuses options it does not know.
    std::vector<char*> gtk_argv;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string_view(argv[i]) == "--automation")
            shell.options.automation = true;
        else
            gtk_argv.push_back(argv[i]);
    }
    gtk_argv.push_back(nullptr);
    int gtk_argc = static_cast<int>(gtk_argv.size()) - 1;

    g_set_prgname("tandrel");
    g_set_application_name(std::string(config::product_name).c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        building_failed(fmt::format("cannot open display: {}", display ? display : ""));
    }

    const std::string id(config::identifier);
    shell.app = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(shell.app, "startup", G_CALLBACK(on_startup), &shell);
    g_signal_connect(shell.app, "activate", G_CALLBACK(on_activate), &shell);
    shell.updater = std::make_unique<UpdaterGlue>(shell.handle);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(shell.app), nullptr, &error)) {
        const std::string why = error ? error->message : "registration failed";
        g_clear_error(&error);
        building_failed(why);
    }

    const int status = g_application_run(G_APPLICATION(shell.app), gtk_argc, gtk_argv.data());
    shell.updater.reset();
    shell.events->detach();
    if (shell.restart) {
        // The file as it is now (an installed update replaced it), not this
        // process's image. Our bus name goes with this image, so the new one
        // becomes the primary instance.
        std::vector<char*> again;
        for (std::string& a : shell.argv) again.push_back(a.data());
        again.push_back(nullptr);
        g_object_unref(shell.app);
        ::execv(shell.executable.c_str(), again.data());
        std::perror("restart");
        return 1;
    }
    g_object_unref(shell.app);
    return status != 0 ? status : shell.exit_code;
}

}  // namespace tandrel::shell
