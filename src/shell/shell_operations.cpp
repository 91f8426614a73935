/*
 * Answers the page's window, application and process operations by name. Application and process
 * operations answer before the window is checked. process:exit and process:restart only record
 * exit_code or restart on the Shell and quit the application, so run acts on them after the event
 * loop returns. Window operations act on shell.window and answer null unless they report a state;
 * any other name is refused as not allowed.
 */
#include "shell/shell_operations.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app_config.hpp"
#include "bridge/decode.hpp"
#include "bridge/protocol.hpp"

namespace tandrel::shell {
namespace {

using bridge::Json;

// A number argument of an operation, refused in the JSON reader's words.
Result<double> number_arg(std::string_view op, const Json& args, std::string_view key,
                          std::string_view expected) {
    // A missing key and a value that is not a number are refused with different texts; integers
    // pass too and are read as double.
    const Json* value = bridge::find_last(args, key);
    if (!value)
        return fail(
            invalid_args(key, op, fmt::format("command {} missing required key {}", op, key)));
    if (!value->is_number())
        return fail(invalid_args(key, op, bridge::invalid_type(*value, expected)));
    return value->get<double>();
}

Result<int> exit_code_arg(const Json& args) {
    const Json* value = bridge::find_last(args, "code");
    if (!value)
        return fail(
            invalid_args("code", "process:exit", "command process:exit missing required key code"));
    // Signed and unsigned JSON integers are both accepted inside the 32-bit signed range: 3 and -1
    // pass, while 3000000000 and 2.5 are refused as not i32.
    const bool fits = (value->is_number_integer() &&
                       value->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                       value->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) ||
                      (value->is_number_unsigned() &&
                       value->get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max());
    if (!fits)
        return fail(invalid_args("code", "process:exit", bridge::invalid_type(*value, "i32")));
    return static_cast<int>(value->get<std::int64_t>());
}

void start_dragging(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gint x = 0, y = 0;
    // Without a pointer device the drag starts from 0,0.
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

void center(GtkWindow* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    // A window not yet realized has no GdkWindow, so the primary monitor is used, then the first
    // monitor.
    GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                     : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    gint width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    // Centres in the work area, which leaves panels out: a 1280-wide window in a work area at x 0
    // that is 1920 wide moves to x 320.
    gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

}  // namespace

void hide_on_close(GtkWindow* window) {
    gtk_widget_hide(GTK_WIDGET(window));
}

void reopen(Shell& shell) {
    if (!shell.window) return;
    // Showing first undoes hide_on_close; present then raises the window and asks for focus.
    gtk_widget_show(GTK_WIDGET(shell.window));
    gtk_window_present(shell.window);
}

CommandReply run_shell_operation(Shell& shell, std::string_view op, const Json& args) {
    GtkWindow* window = shell.window;
    const Json null = nullptr;
    if (op == "app:version") return Json(std::string(config::version));
    if (op == "app:name") return Json(std::string(config::product_name));
    if (op == "app:identifier") return Json(std::string(config::identifier));
    if (op == "process:exit") {
        auto code = exit_code_arg(args);
        if (!code) return fail(code.error());
        // run returns this code when the event loop itself ended with status 0.
        shell.exit_code = *code;
        g_application_quit(G_APPLICATION(shell.app));
        return null;
    }
    if (op == "process:restart") {
        // run reads this after g_application_run returns and starts the executable again.
        shell.restart = true;
        g_application_quit(G_APPLICATION(shell.app));
        return null;
    }

    // Only the window operations below need the window; those above still answer once it is gone.
    if (!window) return fail("The window is gone");
    if (op == "window:start_dragging") {
        start_dragging(window);
    } else if (op == "window:minimize") {
        gtk_window_iconify(window);
    } else if (op == "window:maximize") {
        gtk_window_maximize(window);
    } else if (op == "window:toggle_maximize") {
        if (gtk_window_is_maximized(window))
            gtk_window_unmaximize(window);
        else
            gtk_window_maximize(window);
    } else if (op == "window:close") {
        // As the window's own close button: a close request, which hides it.
        gtk_window_close(window);
    } else if (op == "window:set_size") {
        auto width = number_arg(op, args, "width", "f64");
        if (!width) return fail(width.error());
        auto height = number_arg(op, args, "height", "f64");
        if (!height) return fail(height.error());
        // The minimum size of the web view keeps the window at 920 by 640 or more.
        auto clamp = [](double v) {
            // Rounds and bounds each side: 1279.6 becomes 1280, -5 or NaN becomes 1, and 70000
            // becomes 65535.
            return std::isfinite(v) ? static_cast<int>(std::clamp(std::round(v), 1.0, 65535.0)) : 1;
        };
        gtk_window_resize(window, clamp(*width), clamp(*height));
    } else if (op == "window:center") {
        center(window);
    } else if (op == "window:set_focus") {
        gtk_window_present(window);
    } else if (op == "window:is_maximized") {
        // These two are the only window operations that answer with a value; the others answer
        // null.
        return Json(static_cast<bool>(gtk_window_is_maximized(window)));
    } else if (op == "window:is_focused") {
        return Json(static_cast<bool>(gtk_window_is_active(window)));
    } else {
        return fail(bridge::not_allowed(op));
    }
    return null;
}

}  // namespace tandrel::shell
