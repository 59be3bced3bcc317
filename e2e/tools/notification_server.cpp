// A recording org.freedesktop.Notifications server for end-to-end tests:
// it owns the notification name on the session bus, keeps every
// notification it is sent, and lets a test read them and invoke their
// actions as a user clicking them would.
//
//   notification_server                 read commands from stdin, one per line
//   notification_server CMD [CMD ...]   run the given commands, stop at the first error
//
// Prints "ready" once the name is owned, then one line per command:
// "ok[ <value>]" or "error <text>". Commands:
//   count                       how many notifications arrived
//   wait-count <n> <ms>         waits until at least n arrived
//   get <index|last> <field>    id, app_name, app_icon, summary, body,
//                               actions (comma-separated), expire, hint:<name>
//   invoke <id> <action>        sends ActionInvoked to the notification's sender
//   sleep <ms> | quit       (every tool's own)
#include <gio/gio.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_tool.h"

namespace {

// Object path and interface that the server registers under; ActionInvoked and NotificationClosed
// are emitted from them too.
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// Notify, GetCapabilities and GetServerInformation get real answers in on_method;
// CloseNotification is declared so clients can call it, and it gets an empty reply.
constexpr const char* kServerXml = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)xml";

// One Notify call as received: actions holds the flat action array joined by commas, so
// ["default", "Open"] becomes "default,Open"; hints holds each hint as text from as_text; sender
// is the caller's unique bus name, the only receiver of the signals that invoke sends.
struct Note {
  std::uint32_t id = 0;
  std::string sender, app_name, app_icon, summary, body, actions;
  std::int32_t expire = 0;
  std::map<std::string, std::string> hints;
};

GDBusConnection* g_bus = nullptr;
// Every Notify appends in arrival order and nothing is ever removed, so a replacing call adds a
// second entry with the same id instead of overwriting the first.
std::vector<Note> g_notes;
// Starts at 1 because a replaces_id of 0 means a new notification, so 0 is never handed out.
std::uint32_t g_next_id = 1;

// Strings come back unquoted; any other type goes through g_variant_print without type
// annotations, so an int32 hint of 5 reads "5" and a boolean reads "true".
std::string as_text(GVariant* v) {
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) return g_variant_get_string(v, nullptr);
  g_autofree gchar* printed = g_variant_print(v, FALSE);
  return printed;
}

Note read_notify(const gchar* sender, GVariant* params) {
  Note note;
  note.sender = sender;
  const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  guint32 replaces = 0;
  g_autoptr(GVariantIter) actions = nullptr;
  g_autoptr(GVariantIter) hints = nullptr;
  // The & formats borrow strings from params, valid only while params lives, which is why they are
  // copied into note at once.
  g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &note.expire);
  note.app_name = app, note.app_icon = icon, note.summary = summary, note.body = body;
  // A nonzero replaces_id becomes the id as given, without checking that it was ever issued;
  // otherwise the counter supplies the next one.
  note.id = replaces != 0 ? replaces : g_next_id++;
  const gchar* action = nullptr;
  while (g_variant_iter_next(actions, "&s", &action))
    note.actions += (note.actions.empty() ? "" : ",") + std::string(action);
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // Each value from the iterator is a new reference, released once its text is stored.
  while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
    note.hints[key] = as_text(value);
    g_variant_unref(value);
  }
  return note;
}

void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method, GVariant* params,
               GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "Notify") {
    g_notes.push_back(read_notify(sender, params));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", g_notes.back().id));
  } else if (name == "GetCapabilities") {
    // A fixed list; a client that checks for "actions" before sending any will find it.
    const gchar* caps[] = {"actions", "body", "sound", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "notification_server", "nivo", "1", "1.2"));
  } else {
    // CloseNotification and anything else get an empty reply; the notification stays in g_notes
    // and no NotificationClosed is sent.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

// Indexes count from 0 in arrival order, so "0" is the first notification; an index past the end
// yields nullptr, as does any lookup while the list is empty.
const Note* find(const std::string& which) {
  if (g_notes.empty()) return nullptr;
  if (which == "last") return &g_notes.back();
  const std::size_t index = std::stoul(which);
  return index < g_notes.size() ? &g_notes[index] : nullptr;
}

std::string field(const Note& note, const std::string& name) {
  if (name == "id") return std::to_string(note.id);
  if (name == "app_name") return note.app_name;
  if (name == "app_icon") return note.app_icon;
  if (name == "summary") return note.summary;
  if (name == "body") return note.body;
  if (name == "actions") return note.actions;
  if (name == "expire") return std::to_string(note.expire);
  // A field such as "hint:urgency" looks up the hint named "urgency"; a hint the notification
  // lacked reads "(none)" rather than failing.
  if (name.rfind("hint:", 0) == 0) {
    const auto hint = note.hints.find(name.substr(5));
    return hint == note.hints.end() ? "(none)" : hint->second;
  }
  return "(unknown field)";
}

std::string run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "count") {
    // The pump comes before the read, as in get, since only on_method adds to g_notes.
    tool::pump();
    return "ok " + std::to_string(g_notes.size());
  }
  if (cmd == "wait-count") {
    std::size_t n = 0;
    // With no ms given the wait lasts 0 ms; the error names how many had arrived.
    int ms = 0;
    in >> n >> ms;
    if (!tool::wait_until(ms, [n] { return g_notes.size() >= n; }))
      return "error " + std::to_string(g_notes.size()) + " notifications, not " + std::to_string(n);
    return "ok " + std::to_string(g_notes.size());
  }
  if (cmd == "get") {
    std::string which, name;
    in >> which >> name;
    tool::pump();
    const Note* note = find(which);
    if (!note) return "error no notification " + which;
    return "ok " + field(*note, name);
  }
  if (cmd == "invoke") {
    std::uint32_t id = 0;
    std::string action;
    in >> id >> action;
    // Searches in arrival order, so for a replaced id the earliest entry's sender gets the
    // signals.
    for (const Note& note : g_notes)
      if (note.id == id) {
        // Both signals go only to the note's sender; NotificationClosed follows with reason 2,
        // which the notification specification defines as dismissed by the user. The flush puts
        // them on the bus before "ok" is printed.
        g_dbus_connection_emit_signal(g_bus, note.sender.c_str(), kPath, kInterface, "ActionInvoked",
                                      g_variant_new("(us)", id, action.c_str()), nullptr);
        g_dbus_connection_emit_signal(g_bus, note.sender.c_str(), kPath, kInterface, "NotificationClosed",
                                      g_variant_new("(uu)", id, 2u), nullptr);
        g_dbus_connection_flush_sync(g_bus, nullptr, nullptr);
        return "ok";
      }
    return "error no notification with id " + std::to_string(id);
  }
  return "error unknown command: " + cmd;
}

}  // namespace

int main(int argc, char** argv) {
  g_bus = tool::session_bus("notification_server");
  if (!g_bus) return 1;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kServerXml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
  // The object is registered before tool::serve takes the name, so the handler exists by the time
  // the name is owned.
  if (!g_dbus_connection_register_object(g_bus, kPath, node->interfaces[0], &vtable, nullptr, nullptr, &error)) {
    std::cerr << "notification_server: " << error->message << std::endl;
    return 1;
  }
  return tool::serve(g_bus, "org.freedesktop.Notifications", "notification_server", argc, argv, run);
}
