/*
 * Keeps one instance per session on the D-Bus session bus. claim exports an object with Activate
 * and Quit at a path derived from the app id, then asks for the id as a well-known name. send
 * calls that object on whichever process owns the name. Both share one session connection, opened
 * lazily, and both must run on the main thread. Incoming calls reach on_method, which replies and
 * then hands the request to the handler given to claim.
 */
#include "dbus_instance.h"

#include <algorithm>

#include "main_thread.h"
#include "x11_user_time.h"

namespace nivo::shell::gtk {

namespace {

constexpr const char* kInterface = "com.quillon.nivo_timer.Instance";
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="com.quillon.nivo_timer.Instance">
    <method name="Activate"/>
    <method name="Quit"/>
  </interface>
</node>)xml";
// A running instance answers at once; one that hangs must not hang the launch too.
constexpr int kSendTimeoutMs = 5000;

GDBusInterfaceInfo* interface_info() {
  // The XML is parsed once and kept for the whole process; it declares a single interface, index
  // 0.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// "com.quillon.nivo-timer" -> "/com/quillon/nivo_timer": object paths allow
// neither dots nor dashes.
std::string object_path(const std::string& app_id) {
  std::string path = "/" + app_id;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  return path;
}

std::string message_of(const GError* error) { return error ? error->message : "unknown error"; }

}  // namespace

DbusSessionInstance::~DbusSessionInstance() {
  // The object id belongs to bus_, so it is unregistered before the connection reference is
  // dropped.
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  if (bus_) g_object_unref(bus_);
}

Status DbusSessionInstance::connect() {
  // bus_ is set only on success, so later calls reuse it, and a failed attempt is retried on the
  // next call.
  if (bus_) return Status::success();
  g_autoptr(GError) error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) return Status::failure("no D-Bus session bus (" + message_of(error) + ")");
  return Status::success();
}

Result<bool> DbusSessionInstance::claim(const std::string& app_id, InstanceHandler handler) {
  require_main_thread(__func__);
  if (Status connected = connect(); !connected.ok()) return Result<bool>::failure(connected);
  g_autoptr(GError) error = nullptr;
  // The object first: a launch that sees the name must find someone to talk to.
  handler_ = std::move(handler);
  static const GDBusInterfaceVTable vtable = {&DbusSessionInstance::on_method, nullptr, nullptr, {}};
  // `this` is the handler's user data, so the instance must outlive the registration, which the
  // destructor ends.
  object_id_ = g_dbus_connection_register_object(bus_, object_path(app_id).c_str(), interface_info(), &vtable, this,
                                                 nullptr, &error);
  if (!object_id_) return Result<bool>::failure("cannot export the instance object: " + message_of(error));

  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", app_id.c_str(), guint32(G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE)), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) return Result<bool>::failure("cannot ask for " + app_id + " on the session bus: " + message_of(error));
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  constexpr guint32 kPrimaryOwner = 1, kAlreadyOwner = 4;
  // Any answer other than these two means another process holds the name. The object is then
  // withdrawn and the handler cleared, and false tells the caller to send to that process instead.
  if (answer == kPrimaryOwner || answer == kAlreadyOwner) return true;
  g_dbus_connection_unregister_object(bus_, object_id_);
  object_id_ = 0;
  handler_ = nullptr;
  return false;
}

Status DbusSessionInstance::send(const std::string& app_id, InstanceRequest request) {
  require_main_thread(__func__);
  if (Status connected = connect(); !connected.ok()) return connected;
  // Every request other than Activate goes out as Quit.
  const char* method = request == InstanceRequest::Activate ? "Activate" : "Quit";
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_sync(bus_, app_id.c_str(), object_path(app_id).c_str(), kInterface, method, nullptr,
                                  nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kSendTimeoutMs, nullptr, &error);
  if (!reply) return Status::failure(message_of(error));
  return Status::success();
}

void DbusSessionInstance::on_method(GDBusConnection* connection, const gchar*, const gchar*, const gchar*,
                                    const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                                    gpointer self_ptr) {
  auto* self = static_cast<DbusSessionInstance*>(self_ptr);
  const std::string name = method;
  // The reply goes out before the handler runs, so the calling launch is answered even if the
  // handler blocks or ends the process.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (!self->handler_) return;
  if (name == "Activate") {
    // The launch is the user's own action, just now: let the window come forward.
    note_user_action(0);
    self->handler_(InstanceRequest::Activate);
  } else if (name == "Quit") {
    // The orderly exit may end the process before the bus's worker thread
    // has written the reply, and the later launch would report no answer.
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    self->handler_(InstanceRequest::Quit);
  }
}

}  // namespace nivo::shell::gtk
