#pragma once
// The window-decoration component: the three styling calls of the start-up
// hook. On macOS they are the overlay title bar, the inset of the window
// buttons and a transparent window. On Linux each is the closest GTK form:
// a client-side frame without a drawn title bar, with the window buttons laid
// over the web content at the inset, and an RGBA window where the screen
// composites. Each call reports a failure as a text; the caller may drop it.
//
// The calls must come before the window is first shown (GTK cannot swap a
// shown window's title bar).

#include <gtk/gtk.h>

#include "profiles/result.hpp"

namespace tandrel::platform {

// The title bar becomes an overlay: no title is drawn and the window's
// content (a GtkOverlay) reaches its top edge; the window buttons float over it.
Status window_set_overlay_titlebar(GtkWindow* window);

// Places the window buttons `x` by `y` points from the top-left corner.
Status window_set_button_inset(GtkWindow* window, float x, float y);

// Lets the web content paint the whole window, transparent where it paints
// nothing.
Status window_set_transparent(GtkWindow* window);

}  // namespace tandrel::platform
