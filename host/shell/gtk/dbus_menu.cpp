/*
 * Mirrors a list of TrayMenuItem entries as children of a root dbusmenu item served on the session
 * bus. Impl owns the server, the root and a bus reference, and keeps a copy of the shown items.
 * set compares new lists against that copy, and fill rebuilds the children. The signal handlers
 * carry Impl as user data and are disconnected before the objects are released.
 */
#include "dbus_menu.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <string>

#include "main_thread.h"
#include "x11_user_time.h"

namespace nivo::shell::gtk {

struct DbusMenu::Impl {
  DbusmenuServer* server = nullptr;  // owned
  DbusmenuMenuitem* root = nullptr;  // owned
  GDBusConnection* bus = nullptr;    // owned: the session bus the server uses
  std::vector<TrayMenuItem> items;
  std::function<void(int)> on_item;
  std::function<void()> on_opening;

  static void on_activated(DbusmenuMenuitem* item, guint, gpointer self_ptr) {
    auto* self = static_cast<Impl*>(self_ptr);
    // The server has answered the host's Event by now; the answer must
    // leave before a pick that quits ends the process.
    if (self->bus) g_dbus_connection_flush_sync(self->bus, nullptr, nullptr);
    // The pick happened in the panel just now: a window shown for it may
    // take the focus, as after a click on the icon.
    note_user_action(0);
    if (self->on_item) self->on_item(dbusmenu_menuitem_get_id(item));
  }

  static gboolean on_about_to_show(DbusmenuMenuitem*, gpointer self_ptr) {
    auto* self = static_cast<Impl*>(self_ptr);
    if (self->on_opening) self->on_opening();
    return FALSE;  // the labels change in place; the layout stays
  }

  void fill(const std::vector<TrayMenuItem>& wanted) {
    // The old children are detached and released with their list before the new ones are built.
    GList* old = dbusmenu_menuitem_take_children(root);
    g_list_free_full(old, g_object_unref);
    for (const TrayMenuItem& entry : wanted) {
      // The entry's id becomes the item's id, which on_activated passes back to on_item.
      DbusmenuMenuitem* item = dbusmenu_menuitem_new_with_id(entry.id);
      if (entry.separator) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
      } else {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
        g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_activated), this);
      }
      dbusmenu_menuitem_child_append(root, item);
      g_object_unref(item);  // the root holds it
    }
    // This copy is what same_layout and set compare later lists against.
    items = wanted;
  }

  bool same_layout(const std::vector<TrayMenuItem>& wanted) const {
    if (wanted.size() != items.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i)
      if (wanted[i].id != items[i].id || wanted[i].separator != items[i].separator) return false;
    return true;
  }
};

DbusMenu::DbusMenu(const char* object_path, const std::vector<TrayMenuItem>& items, std::function<void(int id)> on_item,
                   std::function<void()> on_opening)
    : impl_(std::make_unique<Impl>()) {
  require_main_thread(__func__);
  impl_->on_item = std::move(on_item);
  impl_->on_opening = std::move(on_opening);
  // The root exists before fill appends to it and before the server publishes it.
  impl_->root = dbusmenu_menuitem_new_with_id(0);
  g_signal_connect(impl_->root, DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW, G_CALLBACK(Impl::on_about_to_show),
                   impl_.get());
  impl_->fill(items);
  impl_->server = dbusmenu_server_new(object_path);
  // This reference is used only to flush replies in on_activated. If no bus is found it stays
  // null, which on_activated checks.
  impl_->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  dbusmenu_server_set_root(impl_->server, impl_->root);
}

DbusMenu::~DbusMenu() {
  require_main_thread(__func__);
  // Handlers on the root and each child carry impl_ as data. They are cut before release so that
  // none runs against an Impl being destroyed.
  g_signal_handlers_disconnect_by_data(impl_->root, impl_.get());
  GList* children = dbusmenu_menuitem_get_children(impl_->root);
  for (GList* c = children; c; c = c->next) g_signal_handlers_disconnect_by_data(c->data, impl_.get());
  g_object_unref(impl_->server);
  g_object_unref(impl_->root);
  if (impl_->bus) g_object_unref(impl_->bus);
}

void DbusMenu::set(const std::vector<TrayMenuItem>& items) {
  require_main_thread(__func__);
  if (!impl_->same_layout(items)) {
    impl_->fill(items);
    return;
  }
  GList* children = dbusmenu_menuitem_get_children(impl_->root);
  // The new items and the children are walked in step. Because the layout matched, their counts
  // agree.
  for (std::size_t i = 0; i < items.size() && children; ++i, children = children->next) {
    // Separators have no label, and unchanged labels are skipped, so hosts hear only of real
    // changes.
    if (items[i].separator || items[i].label == impl_->items[i].label) continue;
    dbusmenu_menuitem_property_set(DBUSMENU_MENUITEM(children->data), DBUSMENU_MENUITEM_PROP_LABEL,
                                   items[i].label.c_str());
  }
  // Stored after the update so the next comparison sees the new labels.
  impl_->items = items;
}

}  // namespace nivo::shell::gtk
