#include "wayland_activation.h"

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>

namespace nivo::shell::gtk {

void note_activation_token(const std::string& token) {
  GdkDisplay* display = gdk_display_get_default();
  if (token.empty() || !display || !GDK_IS_WAYLAND_DISPLAY(display)) return;
  // GDK takes it as the startup id of the next focus request, and uses it once.
  gdk_wayland_display_set_startup_notification_id(display, token.c_str());
}

}  // namespace nivo::shell::gtk
