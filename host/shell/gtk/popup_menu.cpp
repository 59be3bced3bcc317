/*
 * Builds a short-lived GTK menu from tray items and pops it up at a screen point, on X11 only.
 * Each non-separator row gets a heap Pick holding its id and a copy of the callback, and that Pick
 * is deleted when the row's handler is disconnected. The menu is sunk and kept alive until an idle
 * callback queued on "deactivate" destroys it, or it is destroyed at once when the pop-up does not
 * become visible.
 */
#include "popup_menu.h"

#include <gtk/gtk.h>

#include "main_thread.h"
#include "x11_hotkeys.h"

namespace nivo::shell::gtk {

namespace {

struct Pick {
  int id;
  std::function<void(int)> on_item;
};

// Calls the copied callback with the row's id. The Pick is still alive here because it is freed
// only when this handler is disconnected from its row.
void on_activate(GtkMenuItem*, gpointer pick_ptr) {
  const auto* pick = static_cast<const Pick*>(pick_ptr);
  pick->on_item(pick->id);
}

}  // namespace

bool pop_up_menu(const std::vector<TrayMenuItem>& items, int x, int y, const std::function<void(int id)>& on_item) {
  require_main_thread(__func__);
  GdkDisplay* display = gdk_display_get_default();
  // An empty item list opens nothing and returns false, the same as a missing display or a non-X11
  // session.
  if (!display || !running_on_x11() || items.empty()) return false;

  GtkWidget* menu = gtk_menu_new();
  for (const TrayMenuItem& entry : items) {
    GtkWidget* row =
        entry.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.label.c_str());
    if (!entry.separator)
      g_signal_connect_data(
          row, "activate", G_CALLBACK(on_activate), new Pick{entry.id, on_item},
          [](gpointer pick, GClosure*) { delete static_cast<Pick*>(pick); }, GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), row);
  }
  gtk_widget_show_all(menu);
  // The menu goes once it closes; an item's "activate" comes before that.
  g_object_ref_sink(menu);
  // Destruction waits for an idle callback rather than running inside the menu's own signal. The
  // unref there drops the reference taken by g_object_ref_sink.
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     g_idle_add(
                         [](gpointer widget) -> gboolean {
                           gtk_widget_destroy(GTK_WIDGET(widget));
                           g_object_unref(widget);
                           return G_SOURCE_REMOVE;
                         },
                         shell);
                   }),
                   nullptr);

  if (x == 0 && y == 0) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_get_position(pointer, nullptr, &x, &y);
  }
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  // A 1×1 rectangle whose south-east corner anchors the menu's north-west corner, so x=100, y=50
  // puts the menu's top-left at (101, 51).
  const GdkRectangle at{x, y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu), root, &at, GDK_GRAVITY_SOUTH_EAST, GDK_GRAVITY_NORTH_WEST, nullptr);
  if (gtk_widget_get_visible(menu)) return true;
  // No grab, no menu (another client holds the pointer): nothing will close it.
  gtk_widget_destroy(menu);
  g_object_unref(menu);
  return false;
}

}  // namespace nivo::shell::gtk
