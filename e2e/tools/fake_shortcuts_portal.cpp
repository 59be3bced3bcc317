// The desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts)
// as a Wayland desktop offers it, for end-to-end tests: owns
// org.freedesktop.portal.Desktop on the session bus, answers CreateSession
// and BindShortcuts through Request objects, keeps the sessions, and sends
// Activated/Deactivated when told to.
//
// Prints "ready" once the name is owned, then one line per command read from
// stdin: "ok[ <value>]" or "error <text>". Commands:
//   refuse                    answers BindShortcuts from now on with "other error" (2), as a desktop that will not bind
//   trigger <text>            the trigger_description reported for every bound shortcut (default: Super+E)
//   wait-bind <ms>            waits for BindShortcuts: "ok <id>|<description>|<preferred_trigger>" per shortcut
//   sessions                  sessions open now
//   activate <id> [token]     Activated for the newest session (with an activation token)
//   deactivate <id>           Deactivated for the newest session
//   quit
#include <gio/gio.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_tool.h"

namespace {

constexpr const char* kXml = R"xml(
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

struct Session {
  std::string owner;  // the unique bus name that created it
  guint object = 0;
};

GDBusConnection* g_bus = nullptr;
GDBusNodeInfo* g_node = nullptr;
bool g_refuse = false;
std::string g_trigger = "Super+E";
std::map<std::string, Session> g_sessions;  // by path
std::string g_newest;
std::vector<std::string> g_bound;  // "<id>|<description>|<preferred>"

std::string sender_part(const char* sender) {
  std::string name = sender;
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

std::string option(GVariant* options, const char* key, const std::string& fallback) {
  const gchar* value = nullptr;
  if (g_variant_lookup(options, key, "&s", &value) && value) return value;
  return fallback;
}

// A request answers after the call has returned its path, as the real portal does.
void respond_later(const std::string& to, const std::string& request, guint32 code, GVariant* results) {
  struct Answer {
    std::string to, request;
    guint32 code;
    GVariant* results;
  };
  auto* answer = new Answer{to, request, code, g_variant_ref_sink(results)};
  g_idle_add(
      [](gpointer p) {
        auto* a = static_cast<Answer*>(p);
        g_dbus_connection_emit_signal(g_bus, a->to.c_str(), a->request.c_str(), "org.freedesktop.portal.Request",
                                      "Response", g_variant_new("(u@a{sv})", a->code, a->results), nullptr);
        g_variant_unref(a->results);
        delete a;
        return G_SOURCE_REMOVE;
      },
      answer);
}

void on_session_call(GDBusConnection*, const char*, const char* path, const char*, const char* method, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer) {
  if (std::string(method) == "Close") {
    auto it = g_sessions.find(path);
    if (it != g_sessions.end()) {
      g_dbus_connection_unregister_object(g_bus, it->second.object);
      g_sessions.erase(it);
    }
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
  return g_variant_new_uint32(1);
}

void on_call(GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  const std::string base = "/org/freedesktop/portal/desktop/";
  if (name == "CreateSession") {
    g_autoptr(GVariant) options = g_variant_get_child_value(params, 0);
    const std::string request = base + "request/" + sender_part(sender) + "/" + option(options, "handle_token", "t1");
    const std::string session =
        base + "session/" + sender_part(sender) + "/" + option(options, "session_handle_token", "s1");
    static const GDBusInterfaceVTable vtable = {on_session_call, on_get, nullptr, {}};
    const guint object = g_dbus_connection_register_object(g_bus, session.c_str(), g_node->interfaces[1], &vtable,
                                                           nullptr, nullptr, nullptr);
    g_sessions[session] = Session{sender, object};
    g_newest = session;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
    respond_later(sender, request, 0, g_variant_builder_end(&results));
    return;
  }
  if (name == "BindShortcuts") {
    const gchar* session = nullptr;
    const gchar* parent = nullptr;
    GVariantIter* shortcuts = nullptr;
    g_autoptr(GVariant) options = nullptr;
    g_variant_get(params, "(&oa(sa{sv})&s@a{sv})", &session, &shortcuts, &parent, &options);
    const std::string request = base + "request/" + sender_part(sender) + "/" + option(options, "handle_token", "t2");
    if (!g_sessions.count(session)) {
      g_variant_iter_free(shortcuts);
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "no such session");
      return;
    }
    GVariantBuilder bound;
    g_variant_builder_init(&bound, G_VARIANT_TYPE("a(sa{sv})"));
    const gchar* id = nullptr;
    GVariant* details = nullptr;
    while (g_variant_iter_next(shortcuts, "(&s@a{sv})", &id, &details)) {
      g_bound.push_back(std::string(id) + "|" + option(details, "description", "") + "|" +
                        option(details, "preferred_trigger", ""));
      GVariantBuilder out;
      g_variant_builder_init(&out, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&out, "{sv}", "description",
                            g_variant_new_string(option(details, "description", "").c_str()));
      g_variant_builder_add(&out, "{sv}", "trigger_description", g_variant_new_string(g_trigger.c_str()));
      g_variant_builder_add(&bound, "(sa{sv})", id, &out);
      g_variant_unref(details);
    }
    g_variant_iter_free(shortcuts);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (!g_refuse) g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&bound));
    else g_variant_builder_clear(&bound);
    respond_later(sender, request, g_refuse ? 2 : 0, g_variant_builder_end(&results));
    return;
  }
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                             "not offered by this stand-in");
}

std::string emit(const char* signal, std::istringstream& in) {
  std::string id, token;
  in >> id >> token;
  if (g_newest.empty() || !g_sessions.count(g_newest)) return "error no open session";
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  if (!token.empty()) g_variant_builder_add(&options, "{sv}", "activation_token", g_variant_new_string(token.c_str()));
  const guint64 now = guint64(g_get_monotonic_time() / 1000);
  g_dbus_connection_emit_signal(g_bus, g_sessions[g_newest].owner.c_str(), kPath, kInterface, signal,
                                g_variant_new("(osta{sv})", g_newest.c_str(), id.c_str(), now, &options), nullptr);
  g_dbus_connection_flush_sync(g_bus, nullptr, nullptr);
  return "ok";
}

std::string run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "wait-bind") {
    int ms = 5000;
    in >> ms;
    if (!tool::wait_until(ms, [] { return !g_bound.empty(); }))
      return "error no BindShortcuts within " + std::to_string(ms) + " ms";
    std::string out = "ok";
    for (const auto& b : g_bound) out += " " + b;
    return out;
  }
  if (cmd == "refuse") {
    g_refuse = true;
    return "ok";
  }
  if (cmd == "trigger") {
    g_trigger = tool::rest_of(in);
    return "ok";
  }
  if (cmd == "sessions") {
    tool::pump();
    return "ok " + std::to_string(g_sessions.size());
  }
  if (cmd == "activate") return emit("Activated", in);
  if (cmd == "deactivate") return emit("Deactivated", in);
  return "error unknown command: " + cmd;
}

}  // namespace

int main(int argc, char** argv) {
  g_bus = tool::session_bus("fake_shortcuts_portal");
  if (!g_bus) return 1;
  g_node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
  g_dbus_connection_register_object(g_bus, kPath, g_node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  return tool::serve(g_bus, "org.freedesktop.portal.Desktop", "fake_shortcuts_portal", argc, argv, run);
}
