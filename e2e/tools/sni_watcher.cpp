// A minimal org.kde.StatusNotifierWatcher for end-to-end tests: it owns the
// watcher name on the session bus, records the tray items that register,
// and lets a test read and click the newest one.
//
//   sni_watcher                 read commands from stdin, one per line
//   sni_watcher CMD [CMD ...]   run the given commands, stop at the first error
//
// Prints "ready" once the watcher name is owned, then one line per command:
// "ok[ <value>]" or "error <text>". Commands:
//   items                              registered items, "bus/path" each
//   wait-item [ms]                     waits for an item (default 5000 ms)
//   get <Property>                     a property of the newest item (strings raw)
//   wait-get <Property> <ms> [value]   waits until the property equals value
//   pixmap                             "<w>x<h> <bytes> <ARGB hex of the centre pixel>"
//   signals                            "<Signal>=<count> ..." received from items and their menus
//   activate | context-menu [x y] | secondary-activate | scroll
//   menu                               the item's menu as a host reads it (GetLayout):
//                                      "<id>:<label>" each, "<id>:---" for a separator,
//                                      joined by "|"
//   menu-about-to-show                 AboutToShow on the menu's root: "true" if the
//                                      layout must be read again
//   menu-click <id>                    Event(id, "clicked") as a host sends on a pick
//   sleep <ms> | quit
#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_tool.h"

namespace {

// Declares no unregister method: an item leaves the list only when its bus name vanishes or when
// it registers again.
constexpr const char* kWatcherXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// One registered item: bus is the name being watched and watch the handle from
// g_bus_watch_name_on_connection. id() simply concatenates, so ":1.42" and "/StatusNotifierItem"
// give ":1.42/StatusNotifierItem", the form used in the signals and in
// RegisteredStatusNotifierItems.
struct Item {
  std::string bus;
  std::string path;
  guint watch = 0;
  std::string id() const { return bus + path; }
};

GDBusConnection* g_bus = nullptr;
// Registration order; the back is the newest item, the one that get, menu and the click commands
// address.
std::vector<Item> g_items;
// Counts by bare signal name across every sender and menu, never reset.
std::map<std::string, int> g_signals;

// Runs when the watched name loses its owner; it drops every item on that name, announcing each
// one with StatusNotifierItemUnregistered. erase returns the next iterator, which is why the loop
// advances only in the else branch.
void on_item_vanished(GDBusConnection*, const gchar* name, gpointer) {
  for (auto it = g_items.begin(); it != g_items.end();) {
    if (it->bus == name) {
      g_dbus_connection_emit_signal(g_bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                    "StatusNotifierItemUnregistered", g_variant_new("(s)", it->id().c_str()), nullptr);
      g_bus_unwatch_name(it->watch);
      it = g_items.erase(it);
    } else {
      ++it;
    }
  }
}

void on_watcher_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "RegisterStatusNotifierItem") {
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    Item item;
    // Items may name themselves by bus name or by object path.
    if (service[0] == '/') item.bus = sender, item.path = service;
    else item.bus = service, item.path = "/StatusNotifierItem";
    // Registering the same id again drops the old entry and its watch, so the item moves to the
    // back and becomes the newest instead of appearing twice.
    for (auto it = g_items.begin(); it != g_items.end(); ++it)
      if (it->id() == item.id()) {
        g_bus_unwatch_name(it->watch);
        g_items.erase(it);
        break;
      }
    item.watch = g_bus_watch_name_on_connection(g_bus, item.bus.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                on_item_vanished, nullptr, nullptr);
    g_items.push_back(item);
    g_dbus_connection_emit_signal(g_bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierItemRegistered", g_variant_new("(s)", item.id().c_str()), nullptr);
  }
  // Every method gets an empty reply, including RegisterStatusNotifierHost, which records nothing.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_watcher_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                              GError**, gpointer) {
  const std::string name = property;
  // Always reports a host, whether or not one registered; ProtocolVersion is 0.
  if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (name == "ProtocolVersion") return g_variant_new_int32(0);
  // Any other property name, in practice RegisteredStatusNotifierItems, gets the list of item ids.
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const Item& item : g_items) g_variant_builder_add(&list, "s", item.id().c_str());
  return g_variant_builder_end(&list);
}

// Subscribed in main for every signal of the item and dbusmenu interfaces, from any sender and
// path.
void on_item_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant*,
                    gpointer) {
  ++g_signals[signal];
}

// A property of the newest item; nullptr with `error` set on failure.
GVariant* get_property(const std::string& property, std::string& error) {
  if (g_items.empty()) {
    error = "no item registered";
    return nullptr;
  }
  const Item& item = g_items.back();
  GError* err = nullptr;
  // Properties.Get with a 2000 ms timeout; the reply must have type (v), and the unboxed value
  // returned at the end belongs to the caller.
  GVariant* reply =
      g_dbus_connection_call_sync(g_bus, item.bus.c_str(), item.path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", "org.kde.StatusNotifierItem", property.c_str()),
                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &err);
  if (!reply) {
    error = err->message;
    g_error_free(err);
    return nullptr;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::string as_text(GVariant* v) {
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) return g_variant_get_string(v, nullptr);
  gchar* printed = g_variant_print(v, FALSE);
  std::string text = printed;
  g_free(printed);
  return text;
}

// No reply type is given, so any successful reply counts as "ok" and its contents are dropped.
std::string call_item(const char* method, GVariant* args) {
  if (g_items.empty()) return "error no item registered";
  const Item& item = g_items.back();
  GError* err = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(g_bus, item.bus.c_str(), item.path.c_str(), "org.kde.StatusNotifierItem", method,
                                  args, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &err);
  if (!reply) {
    std::string text = "error " + std::string(err->message);
    g_error_free(err);
    return text;
  }
  g_variant_unref(reply);
  return "ok";
}

// The object path of the newest item's menu; empty with `error` set when it has none.
std::string menu_path(std::string& error) {
  GVariant* v = get_property("Menu", error);
  if (!v) return "";
  // Only an object path counts as a menu; any other type, an empty path or "/" becomes "the item
  // has no menu".
  std::string path = g_variant_is_of_type(v, G_VARIANT_TYPE_OBJECT_PATH) ? g_variant_get_string(v, nullptr) : "";
  g_variant_unref(v);
  if (path.empty() || path == "/") error = "the item has no menu";
  return error.empty() ? path : "";
}

GVariant* call_menu(const char* method, GVariant* args, const GVariantType* reply_type, std::string& error) {
  const std::string path = menu_path(error);
  if (path.empty()) {
    // args is a floating reference from g_variant_new that no call consumed; sinking and then
    // unreffing releases it.
    g_variant_unref(g_variant_ref_sink(args));
    return nullptr;
  }
  GError* err = nullptr;
  // The menu object lives on the item's own bus name, at the path from the Menu property. A null
  // reply_type, as for Event, accepts any reply.
  GVariant* reply =
      g_dbus_connection_call_sync(g_bus, g_items.back().bus.c_str(), path.c_str(), "com.canonical.dbusmenu", method,
                                  args, reply_type, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &err);
  if (!reply) {
    error = err->message;
    g_error_free(err);
  }
  return reply;
}

// The top level of a GetLayout reply, "<id>:<label>|...".
std::string describe_layout(GVariant* reply) {
  guint32 revision = 0;
  GVariant* layout = nullptr;
  // The revision is not used. layout is (id, properties, children), and each child is boxed in a
  // variant holding another (ia{sv}av).
  g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
  GVariant* children = g_variant_get_child_value(layout, 2);
  std::string out;
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* props = nullptr;
    GVariant* grandchildren = nullptr;
    g_variant_get(child, "(i@a{sv}@av)", &id, &props, &grandchildren);
    const gchar* type = nullptr;
    const gchar* label = nullptr;
    g_variant_lookup(props, "type", "&s", &type);
    g_variant_lookup(props, "label", "&s", &label);
    if (!out.empty()) out += "|";
    // Only the top level is described; a separator with id 3 gives "3:---", and a child with no
    // label gives "4:".
    out += std::to_string(id) + ":" +
           (type && std::string(type) == "separator" ? std::string("---") : std::string(label ? label : ""));
    g_variant_unref(grandchildren);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  return out;
}

std::string run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "items") {
    std::string out = "ok";
    for (const Item& item : g_items) out += " " + item.id();
    return out;
  }
  if (cmd == "wait-item") {
    int ms = 5000;
    in >> ms;
    if (!tool::wait_until(ms, [] { return !g_items.empty(); }))
      return "error no item registered within " + std::to_string(ms) + " ms";
    return "ok " + g_items.back().id();
  }
  if (cmd == "get") {
    std::string property, error;
    in >> property;
    GVariant* v = get_property(property, error);
    if (!v) return "error " + error;
    std::string text = as_text(v);
    g_variant_unref(v);
    return "ok " + text;
  }
  if (cmd == "wait-get") {
    // last keeps the most recent value read, "(none)" if none could be, for the error text.
    std::string property, error, last = "(none)";
    int ms = 0;
    in >> property >> ms;
    // The expected value is the rest of the line, so it may contain spaces; it is compared with
    // as_text output, strings raw and other types in printed form.
    const std::string expected = tool::rest_of(in);
    const bool matched = tool::wait_until(ms, [&] {
      // A failed read does not end the wait; it just counts as not matched yet.
      GVariant* v = get_property(property, error);
      if (!v) return false;
      last = as_text(v);
      g_variant_unref(v);
      return last == expected;
    });
    if (!matched) return "error " + property + " is \"" + last + "\", not \"" + expected + "\"";
    return "ok " + last;
  }
  if (cmd == "pixmap") {
    std::string error;
    GVariant* v = get_property("IconPixmap", error);
    if (!v) return "error " + error;
    // IconPixmap is a(iiay); only its first entry is described.
    std::string out = "error no pixmap";
    if (g_variant_n_children(v) > 0) {
      gint32 w = 0, h = 0;
      GVariant* bytes = nullptr;
      g_variant_get_child(v, 0, "(ii@ay)", &w, &h, &bytes);
      gsize n = 0;
      const auto* data = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &n, 1));
      char centre[16] = "";
      // Byte offset of the centre pixel at 4 bytes per pixel: 22x22 gives (11 * 22 + 11) * 4 =
      // 1012. If the array is shorter, centre stays empty.
      const gsize at = (gsize(h / 2) * w + w / 2) * 4;
      if (at + 4 <= n)
        std::snprintf(centre, sizeof centre, "%02x%02x%02x%02x", data[at], data[at + 1], data[at + 2], data[at + 3]);
      out = "ok " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(n) + " " + centre;
      g_variant_unref(bytes);
    }
    g_variant_unref(v);
    return out;
  }
  if (cmd == "signals") {
    // Pumps first so that signals already waiting are counted.
    tool::pump();
    std::string out = "ok";
    for (const auto& [name, count] : g_signals) out += " " + name + "=" + std::to_string(count);
    return out;
  }
  if (cmd == "menu") {
    std::string error;
    // GetLayout from the root (id 0), depth -1 for the whole tree, and an empty property list,
    // which asks for every property.
    const gchar* none[] = {nullptr};
    GVariant* reply =
        call_menu("GetLayout", g_variant_new("(ii^as)", 0, -1, none), G_VARIANT_TYPE("(u(ia{sv}av))"), error);
    if (!reply) return "error " + error;
    std::string out = "ok " + describe_layout(reply);
    g_variant_unref(reply);
    return out;
  }
  if (cmd == "menu-about-to-show") {
    std::string error;
    // AboutToShow on the root; its boolean says whether the layout must be read again.
    GVariant* reply = call_menu("AboutToShow", g_variant_new("(i)", 0), G_VARIANT_TYPE("(b)"), error);
    if (!reply) return "error " + error;
    gboolean update = FALSE;
    g_variant_get(reply, "(b)", &update);
    g_variant_unref(reply);
    return update ? "ok true" : "ok false";
  }
  if (cmd == "menu-click") {
    int id = -1;
    in >> id;
    std::string error;
    GVariant* reply =
        call_menu("Event", g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), guint32(0)), nullptr, error);
    if (!reply) return "error " + error;
    g_variant_unref(reply);
    return "ok";
  }
  // Activate and SecondaryActivate are sent at 0,0; context-menu takes its position from the line
  // and defaults to 0,0.
  if (cmd == "activate") return call_item("Activate", g_variant_new("(ii)", 0, 0));
  if (cmd == "context-menu") {
    int x = 0, y = 0;
    in >> x >> y;
    return call_item("ContextMenu", g_variant_new("(ii)", x, y));
  }
  if (cmd == "secondary-activate") return call_item("SecondaryActivate", g_variant_new("(ii)", 0, 0));
  // One step of vertical scrolling.
  if (cmd == "scroll") return call_item("Scroll", g_variant_new("(is)", 1, "vertical"));
  return "error unknown command: " + cmd;
}

}  // namespace

int main(int argc, char** argv) {
  g_bus = tool::session_bus("sni_watcher");
  if (!g_bus) return 1;
  GError* err = nullptr;
  // The node info is kept for the rest of the program.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_watcher_method, on_watcher_property, nullptr, {}};
  if (!g_dbus_connection_register_object(g_bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, nullptr,
                                         nullptr, &err)) {
    std::cerr << "sni_watcher: " << err->message << std::endl;
    return 1;
  }
  // No sender or path filter, so signals from programs that never registered are counted as well.
  for (const char* interface : {"org.kde.StatusNotifierItem", "com.canonical.dbusmenu"})
    g_dbus_connection_signal_subscribe(g_bus, nullptr, interface, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                       on_item_signal, nullptr, nullptr);
  // Registration and subscriptions are in place before tool::serve takes the watcher name.
  return tool::serve(g_bus, "org.kde.StatusNotifierWatcher", "sni_watcher", argc, argv, run);
}
