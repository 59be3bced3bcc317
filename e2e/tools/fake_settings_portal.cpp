// The desktop's appearance settings as the freedesktop Settings portal
// offers them, for end-to-end tests: owns org.freedesktop.portal.Desktop on
// the session bus and answers org.freedesktop.appearance color-scheme.
//
//   fake_settings_portal SCHEME   0 no preference, 1 prefer dark, 2 prefer light
//
// Prints "ready" once the name is owned. Each line on stdin ("0", "1" or "2")
// changes the scheme and sends SettingChanged; end of input quits.
#include <gio/gio.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Both methods take a namespace and a key and answer one variant; the signal carries namespace,
// key and value; the read-only version property is served by on_get.
constexpr const char* kPortalXml = R"xml(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg name="namespace" type="s" direction="in"/><arg name="key" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg name="namespace" type="s" direction="in"/><arg name="key" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

// The object is registered at this path, and SettingChanged is emitted from it.
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";

// Set from the argument before the loop runs, then changed only inside callbacks run on the
// default main context, where on_call also reads it.
guint32 scheme = 0;
GDBusConnection* bus = nullptr;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer) {
  const char* ns = nullptr;
  const char* key = nullptr;
  g_variant_get(params, "(&s&s)", &ns, &key);
  if (std::string(ns) != "org.freedesktop.appearance" || std::string(key) != "color-scheme") {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  // ReadOne answers (v) holding the uint32 itself, Read answers (v) holding a variant that holds
  // it.
  GVariant* value = g_variant_new_uint32(scheme);
  // Read answers the value wrapped once more, as the portal's first version did.
  if (std::string(method) == "Read") value = g_variant_new_variant(value);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

// Answers 2 whatever property is asked for; the interface declares only version.
GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
  return g_variant_new_uint32(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fake_settings_portal 0|1|2\n";
    return 2;
  }
  // Text that is not a number reads as 0, no preference.
  scheme = guint32(std::atoi(argv[1]));
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_autoptr(GError) error = nullptr;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::cerr << "no session bus: " << error->message << "\n";
    return 1;
  }
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kPortalXml, nullptr);
  // No set-property handler is given, since the one property is read-only.
  static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
  g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  // "ready" is printed on acquiring the name; losing it quits the loop.
  g_bus_own_name_on_connection(
      bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer) { std::cout << "ready" << std::endl; },
      [](GDBusConnection*, const char*, gpointer l) {
        std::cerr << "cannot own the portal name\n";
        g_main_loop_quit(static_cast<GMainLoop*>(l));
      },
      loop, nullptr);

  // Each stdin line is passed to the default main context packed in a pointer, so the scheme
  // changes, the signal goes out and "ok" is printed on the loop's thread; end of input quits the
  // loop from this thread.
  std::thread input([loop] {
    std::string line;
    while (std::getline(std::cin, line)) {
      const guint32 next = guint32(std::atoi(line.c_str()));
      g_main_context_invoke(
          nullptr,
          [](gpointer p) {
            scheme = GPOINTER_TO_UINT(p);
            g_dbus_connection_emit_signal(
                bus, nullptr, kPath, kInterface, "SettingChanged",
                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(scheme)),
                nullptr);
            std::cout << "ok" << std::endl;
            return G_SOURCE_REMOVE;
          },
          GUINT_TO_POINTER(next));
    }
    g_main_loop_quit(loop);
  });
  g_main_loop_run(loop);
  // Destroying a joinable std::thread would terminate the process; detaching lets main return even
  // while the reader is still blocked in getline, as when the loop stopped because the name was
  // lost.
  input.detach();
  return 0;
}
