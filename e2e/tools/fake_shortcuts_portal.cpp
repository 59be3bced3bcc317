// The desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts)
// as the Wayland desktops we cannot run here offer it, for end-to-end tests:
// owns org.freedesktop.portal.Desktop on the session bus, answers through
// Request objects, keeps the sessions and the desktop's own record of each
// program's shortcuts (filed, as Plasma does for a program without an app
// id, under the session token), and sends Activated when told to.
//
// Models, chosen with "model" before the program starts:
//   documented  the interface's documentation: BindShortcuts binds what it
//               is asked, ListShortcuts lists what this session bound, and
//               a release sends Deactivated.
//   plasma5     Plasma 5.27's back end (the real one runs in its own test):
//               binds only what CreateSession's `shortcuts` option lists,
//               keeps the user's keys of an earlier run, answers
//               BindShortcuts with an empty list and opens the desktop's
//               shortcut settings page instead; no Deactivated.
//   plasma6     later Plasma: shortcuts become active only through
//               BindShortcuts, in every session; ListShortcuts lists what an
//               earlier session bound; a dialog asks the user only about ids
//               it has not seen; no Deactivated.
// Every model sends Activated to the whole bus, with timestamp 0 and an
// activation token only when the command gives one.
//
// Prints "ready" once the name is owned, then one line per command read from
// stdin: "ok[ <value>]" or "error <text>". Commands:
//   model <name>              one of the models above (default: documented)
//   refuse-session            answers CreateSession with "other error" (2) from now on
//   refuse                    answers BindShortcuts with "other error" (2) from now on
//   trigger <text>            the keys, as the desktop names them, for a shortcut it binds anew (default: Super+E)
//   change <id> <text>        the user sets other keys in the desktop's settings (ShortcutsChanged if bound)
//   wait-active <id> <ms>     waits until the newest session has <id> active: "ok <keys>"
//   asked                     "<id>|<description>|<preferred_trigger>" for each shortcut of the newest list asked
//   calls                     the methods called, in order ("CreateSession+shortcuts" when the option came)
//   pages | dialogs | closes  settings pages opened, binding dialogs shown, Session.Close calls received
//   sessions                  sessions open now
//   activate <id> [token]     Activated for <id> in the newest session, where it must be active
//   deactivate <id>           Deactivated for the newest session (documented model only)
//   activate-other <id>       Activated for <id> in another program's session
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

enum class Model { Documented, Plasma5, Plasma6 };

struct Binding {
  std::string description;
  std::string keys;
};
using Bindings = std::map<std::string, Binding>;  // by shortcut id

struct Session {
  std::string owner;  // the unique bus name that created it
  std::string token;
  guint object = 0;
  Bindings active;
};

struct Asked {
  std::string id, description, preferred;
};

GDBusConnection* g_bus = nullptr;
GDBusNodeInfo* g_node = nullptr;
Model g_model = Model::Documented;
bool g_refuse_session = false;
bool g_refuse = false;
std::string g_trigger = "Super+E";
std::map<std::string, Session> g_sessions;  // by path
std::string g_newest;
std::map<std::string, Bindings> g_desktop;  // the desktop's own record, by session token
std::vector<std::string> g_calls;
std::vector<Asked> g_asked;
int g_pages = 0;
int g_dialogs = 0;
int g_closes = 0;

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

std::vector<Asked> read_list(GVariant* list) {
  std::vector<Asked> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  const gchar* id = nullptr;
  GVariant* details = nullptr;
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &details)) {
    out.push_back({id, option(details, "description", ""), option(details, "preferred_trigger", "")});
    g_variant_unref(details);
  }
  return out;
}

GVariant* write_list(const Bindings& bindings) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  for (const auto& [id, b] : bindings) {
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&details, "{sv}", "description", g_variant_new_string(b.description.c_str()));
    g_variant_builder_add(&details, "{sv}", "trigger_description", g_variant_new_string(b.keys.c_str()));
    g_variant_builder_add(&list, "(sa{sv})", id.c_str(), &details);
  }
  return g_variant_builder_end(&list);
}

// The desktop's keys for a shortcut: the user's from an earlier run, or the
// ones it gives a shortcut it has not seen.
Binding remembered(const std::string& token, const Asked& asked) {
  Bindings& filed = g_desktop[token];
  auto it = filed.find(asked.id);
  if (it == filed.end()) it = filed.emplace(asked.id, Binding{asked.description, g_trigger}).first;
  return it->second;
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

GVariant* results_with(const char* key, GVariant* value) {
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  if (value) g_variant_builder_add(&results, "{sv}", key, value);
  return g_variant_builder_end(&results);
}

void on_session_call(GDBusConnection*, const char*, const char* path, const char*, const char* method, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer) {
  if (std::string(method) == "Close") {
    ++g_closes;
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

void create_session(const char* sender, GVariant* params, GDBusMethodInvocation* invocation) {
  const std::string base = "/org/freedesktop/portal/desktop/";
  g_autoptr(GVariant) options = g_variant_get_child_value(params, 0);
  g_autoptr(GVariant) offered = g_variant_lookup_value(options, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
  g_calls.emplace_back(offered ? "CreateSession+shortcuts" : "CreateSession");
  const std::string request = base + "request/" + sender_part(sender) + "/" + option(options, "handle_token", "t1");
  const std::string token = option(options, "session_handle_token", "s1");
  const std::string path = base + "session/" + sender_part(sender) + "/" + token;
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
  if (g_refuse_session) {
    respond_later(sender, request, 2, results_with("", nullptr));
    return;
  }
  static const GDBusInterfaceVTable vtable = {on_session_call, on_get, nullptr, {}};
  Session session{
      sender,
      token,
      g_dbus_connection_register_object(g_bus, path.c_str(), g_node->interfaces[1], &vtable, nullptr, nullptr, nullptr),
      {}};
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(path.c_str()));
  if (g_model == Model::Plasma5 && offered) {
    g_asked = read_list(offered);
    for (const Asked& a : g_asked) session.active[a.id] = remembered(token, a);
    g_variant_builder_add(&results, "{sv}", "shortcuts", write_list(session.active));
  }
  g_sessions[path] = session;
  g_newest = path;
  respond_later(sender, request, 0, g_variant_builder_end(&results));
}

void list_shortcuts(const char* sender, GVariant* params, GDBusMethodInvocation* invocation) {
  g_calls.emplace_back("ListShortcuts");
  const gchar* path = nullptr;
  g_autoptr(GVariant) options = nullptr;
  g_variant_get(params, "(&o@a{sv})", &path, &options);
  const std::string request =
      std::string(kPath) + "/request/" + sender_part(sender) + "/" + option(options, "handle_token", "t2");
  auto it = g_sessions.find(path);
  if (it == g_sessions.end()) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such session");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
  const Bindings& listed = g_model == Model::Plasma6 ? g_desktop[it->second.token] : it->second.active;
  respond_later(sender, request, 0, results_with("shortcuts", write_list(listed)));
}

void bind_shortcuts(const char* sender, GVariant* params, GDBusMethodInvocation* invocation) {
  g_calls.emplace_back("BindShortcuts");
  const gchar* path = nullptr;
  const gchar* parent = nullptr;
  g_autoptr(GVariant) list = nullptr;
  g_autoptr(GVariant) options = nullptr;
  g_variant_get(params, "(&o@a(sa{sv})&s@a{sv})", &path, &list, &parent, &options);
  const std::string request =
      std::string(kPath) + "/request/" + sender_part(sender) + "/" + option(options, "handle_token", "t3");
  auto it = g_sessions.find(path);
  if (it == g_sessions.end()) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such session");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
  if (g_refuse) {
    respond_later(sender, request, 2, results_with("", nullptr));
    return;
  }
  Session& session = it->second;
  if (g_model == Model::Plasma5) {
    ++g_pages;  // "systemsettings://kcm_keys/<token>", and the list is not read
    respond_later(sender, request, 0, results_with("shortcuts", write_list({})));
    return;
  }
  g_asked = read_list(list);
  for (const Asked& a : g_asked) {
    if (g_model == Model::Plasma6 && !g_desktop[session.token].count(a.id)) ++g_dialogs;
    session.active[a.id] = remembered(session.token, a);
  }
  respond_later(sender, request, 0, results_with("shortcuts", write_list(session.active)));
}

void on_call(GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "CreateSession") return create_session(sender, params, invocation);
  if (name == "ListShortcuts") return list_shortcuts(sender, params, invocation);
  if (name == "BindShortcuts") return bind_shortcuts(sender, params, invocation);
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                             "not offered by this stand-in");
}

// Every portal sends these to the whole bus, not to the session's owner.
void broadcast(const char* signal, const std::string& session, const std::string& id, const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  if (!token.empty()) g_variant_builder_add(&options, "{sv}", "activation_token", g_variant_new_string(token.c_str()));
  g_dbus_connection_emit_signal(g_bus, nullptr, kPath, kInterface, signal,
                                g_variant_new("(osta{sv})", session.c_str(), id.c_str(), guint64(0), &options),
                                nullptr);
  g_dbus_connection_flush_sync(g_bus, nullptr, nullptr);
}

std::string press(const char* signal, std::istringstream& in) {
  std::string id, token;
  in >> id >> token;
  auto it = g_sessions.find(g_newest);
  if (it == g_sessions.end()) return "error no open session";
  if (!it->second.active.count(id)) return "error " + id + " is not active in the newest session";
  if (std::string(signal) == "Deactivated" && g_model != Model::Documented)
    return "error this desktop sends no Deactivated";
  broadcast(signal, g_newest, id, token);
  return "ok";
}

std::string change(std::istringstream& in) {
  std::string id;
  in >> id;
  const std::string keys = tool::rest_of(in);
  for (auto& [token, filed] : g_desktop)
    if (filed.count(id)) filed[id].keys = keys;
  for (auto& [path, session] : g_sessions) {
    if (!session.active.count(id)) continue;
    session.active[id].keys = keys;
    g_dbus_connection_emit_signal(g_bus, nullptr, kPath, kInterface, "ShortcutsChanged",
                                  g_variant_new("(o@a(sa{sv}))", path.c_str(), write_list(session.active)), nullptr);
  }
  g_dbus_connection_flush_sync(g_bus, nullptr, nullptr);
  return "ok";
}

std::string run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "model") {
    std::string name;
    in >> name;
    if (name == "documented") g_model = Model::Documented;
    else if (name == "plasma5") g_model = Model::Plasma5;
    else if (name == "plasma6") g_model = Model::Plasma6;
    else return "error unknown model: " + name;
    return "ok";
  }
  if (cmd == "refuse-session") {
    g_refuse_session = true;
    return "ok";
  }
  if (cmd == "refuse") {
    g_refuse = true;
    return "ok";
  }
  if (cmd == "trigger") {
    g_trigger = tool::rest_of(in);
    return "ok";
  }
  if (cmd == "change") return change(in);
  if (cmd == "wait-active") {
    std::string id;
    int ms = 5000;
    in >> id >> ms;
    const auto active = [&] {
      auto it = g_sessions.find(g_newest);
      return it != g_sessions.end() && it->second.active.count(id) > 0;
    };
    if (!tool::wait_until(ms, active)) return "error " + id + " not active within " + std::to_string(ms) + " ms";
    return "ok " + g_sessions[g_newest].active[id].keys;
  }
  if (cmd == "asked") {
    std::string out = "ok";
    for (const Asked& a : g_asked) out += " " + a.id + "|" + a.description + "|" + a.preferred;
    return out;
  }
  if (cmd == "calls") {
    tool::pump();
    std::string out = "ok";
    for (const std::string& c : g_calls) out += " " + c;
    return out;
  }
  if (cmd == "pages" || cmd == "dialogs" || cmd == "closes" || cmd == "sessions") {
    tool::pump();
    const std::size_t n = cmd == "pages"     ? g_pages
                          : cmd == "dialogs" ? g_dialogs
                          : cmd == "closes"  ? g_closes
                                             : g_sessions.size();
    return "ok " + std::to_string(n);
  }
  if (cmd == "activate") return press("Activated", in);
  if (cmd == "deactivate") return press("Deactivated", in);
  if (cmd == "activate-other") {
    std::string id;
    in >> id;
    broadcast("Activated", std::string(kPath) + "/session/1_999/another_program", id, "");
    return "ok";
  }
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
