/*
 * Gives a GTK window a macOS-like look through three separate calls. window_set_overlay_titlebar
 * replaces the title bar with a hidden empty box and lays a row of round close, minimise and zoom
 * buttons over the window's GtkOverlay child, storing the row on the window under buttons_key.
 * window_set_button_inset finds that row by the same key and moves it with margins, so it fails
 * until the first call has run. window_set_transparent switches the window to the screen's RGBA
 * visual and clears the web view's background.
 */
#include "platform/window_decoration.hpp"

#include <webkit2/webkit2.h>

#include <cmath>

namespace tandrel::platform {
namespace {

// g_object_set_data takes no reference here; the overlay owns the button row, and the window data
// only points to it.
constexpr char buttons_key[] = "tandrel-window-buttons";

// Any child that is not a GtkOverlay, or no child, gives null, and the calls that need the overlay
// fail or skip that step.
GtkOverlay* content_overlay(GtkWindow* window) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    return child && GTK_IS_OVERLAY(child) ? GTK_OVERLAY(child) : nullptr;
}

// Small round buttons, about the size of the macOS ones, so that they fit the
// room the front end's toolbar leaves for them. They lie on the page, whose
// theme GTK does not know, so their grey is one that reads on the light and
// on the dark page alike (not the GTK theme's text colour).
constexpr char button_css[] = R"CSS(
button.tandrel-window-button {
  min-width: 14px; min-height: 14px; padding: 0; margin: 0;
  border-radius: 50%; border: none; box-shadow: none;
  color: #808080; -gtk-icon-shadow: none;
  background: alpha(#808080, 0.20);
}
button.tandrel-window-button:hover { background: alpha(#808080, 0.36); }
button.tandrel-window-button.close:hover { background: #ed6a5e; color: #4d0000; }
)CSS";

// The provider is created once on first use, shared by every button and kept for the rest of the
// process.
GtkCssProvider* button_style() {
    static GtkCssProvider* provider = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p, button_css, -1, nullptr);
        return p;
    }();
    return provider;
}

GtkWidget* window_button(const char* icon, const char* style, const char* tooltip,
                         GCallback on_click, GtkWindow* window) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    // The 10-pixel glyph sits inside a button of at least 14 pixels, leaving a thin ring of
    // background around it.
    gtk_image_set_pixel_size(GTK_IMAGE(image), 10);
    GtkWidget* button = gtk_button_new();
    gtk_button_set_image(GTK_BUTTON(button), image);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    // Because the buttons cannot take focus, clicking one leaves keyboard focus where it was.
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_set_tooltip_text(button, tooltip);
    GtkStyleContext* context = gtk_widget_get_style_context(button);
    gtk_style_context_add_class(context, "tandrel-window-button");
    gtk_style_context_add_class(context, style);
    // The provider is attached to each button's own context at application priority, so its rules
    // override the theme's for these buttons only.
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(button_style()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The swapped connection passes the window first, so gtk_window_close, gtk_window_iconify and
    // toggle_maximized can serve directly as handlers.
    g_signal_connect_swapped(button, "clicked", on_click, window);
    return button;
}

void toggle_maximized(GtkWindow* window) {
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

}  // namespace

Status window_set_overlay_titlebar(GtkWindow* window) {
    GtkOverlay* overlay = content_overlay(window);
    if (!overlay) return fail("The window has no content to lay the title bar over");
    // Both checks come before any change, so a refused call leaves the window as it was.
    if (gtk_widget_get_realized(GTK_WIDGET(window))) return fail("The window is already shown");

    // An empty title bar that is never shown: GTK then draws the frame
    // itself, with no title bar and no title.
    GtkWidget* no_titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    // no_show_all keeps a later gtk_widget_show_all on the window from showing the empty box.
    gtk_widget_set_no_show_all(no_titlebar, TRUE);
    gtk_window_set_titlebar(window, no_titlebar);

    // The buttons in the order and place of the macOS ones: top left.
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    // Start alignment keeps the row at its natural size in the top-left corner instead of
    // stretched over the content; the inset is added later as margins.
    gtk_widget_set_halign(buttons, GTK_ALIGN_START);
    gtk_widget_set_valign(buttons, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(buttons),
                       window_button("window-close-symbolic", "close", "Close",
                                     G_CALLBACK(gtk_window_close), window),
                       FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons),
                       window_button("window-minimize-symbolic", "minimize", "Minimise",
                                     G_CALLBACK(gtk_window_iconify), window),
                       FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons),
                       window_button("window-maximize-symbolic", "maximize", "Zoom",
                                     G_CALLBACK(toggle_maximized), window),
                       FALSE, FALSE, 0);
    // Overlay children are drawn above the overlay's main child, the web content.
    gtk_overlay_add_overlay(overlay, buttons);
    g_object_set_data(G_OBJECT(window), buttons_key, buttons);
    return {};
}

Status window_set_button_inset(GtkWindow* window, float x, float y) {
    auto* buttons = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), buttons_key));
    if (!buttons) return fail("The window has no window buttons of its own");
    // NaN, infinities and negatives are refused; points are rounded to whole pixels, so 12.5
    // becomes 13 and 7.4 becomes 7.
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0)
        return fail("The inset must be a non-negative number of points");
    // margin_start is the left margin in a left-to-right layout.
    gtk_widget_set_margin_start(buttons, static_cast<int>(std::lround(x)));
    gtk_widget_set_margin_top(buttons, static_cast<int>(std::lround(y)));
    return {};
}

Status window_set_transparent(GtkWindow* window) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    // Without an RGBA visual or a compositor nothing is changed; this check comes first, so a
    // shown window on such a screen reports the compositing failure.
    GdkVisual* visual = screen ? gdk_screen_get_rgba_visual(screen) : nullptr;
    if (!visual || !gdk_screen_is_composited(screen))
        return fail("The screen does not composite windows");
    if (gtk_widget_get_realized(GTK_WIDGET(window))) return fail("The window is already shown");
    gtk_widget_set_visual(GTK_WIDGET(window), visual);
    // With app_paintable set, GTK does not paint the theme's background over the window, so
    // unpainted pixels stay transparent.
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    GtkOverlay* overlay = content_overlay(window);
    GtkWidget* view = overlay ? gtk_bin_get_child(GTK_BIN(overlay)) : nullptr;
    // Only a WebKit web view inside the overlay has its background cleared; with any other child
    // the window still becomes RGBA and the call succeeds.
    if (view && WEBKIT_IS_WEB_VIEW(view)) {
        const GdkRGBA clear = {0, 0, 0, 0};
        webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
    }
    return {};
}

}  // namespace tandrel::platform
