/*
 * Stamps a user-action time on each X11 toplevel. A zero time is replaced by the server's current
 * time, asked once at the first X11 window found.
 */
#include "x11_user_time.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace nivo::shell::gtk {

void note_user_action(std::uint32_t time) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item->data));
    if (!window || !GDK_IS_X11_WINDOW(window)) continue;
    if (!time) time = gdk_x11_get_server_time(window);
    gdk_x11_window_set_user_time(window, time);
  }
  g_list_free(toplevels);
}

}  // namespace nivo::shell::gtk
