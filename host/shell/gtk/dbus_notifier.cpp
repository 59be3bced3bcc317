/*
 * Sends desktop notifications to the org.freedesktop.Notifications server and runs a callback when
 * a notification's default action is clicked. The first send opens the connection and subscribes
 * to the server's signals. Notify is asynchronous, and its reply files the callback in Pending
 * under the server's id. ActionInvoked runs that callback, and NotificationClosed drops it. The
 * subscription holds a shared_ptr to Pending and in-flight replies hold a weak_ptr, so Pending
 * stays valid for them after the notifier is gone.
 */
#include "dbus_notifier.h"

#include "base/log.h"
#include "main_thread.h"
#include "x11_user_time.h"

namespace nivo::shell::gtk {

namespace {

constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kDefaultAction = "default";
// The desktop decides how long a notification stays.
constexpr gint32 kServerDefaultTimeout = -1;

}  // namespace

DbusNotifier::DbusNotifier(std::string app_id, std::string icon) : app_id_(std::move(app_id)), icon_(std::move(icon)) {}

DbusNotifier::~DbusNotifier() {
  if (signals_) g_dbus_connection_signal_unsubscribe(bus_, signals_);
  if (bus_) g_object_unref(bus_);
}

bool DbusNotifier::connect() {
  // A failed connect leaves bus_ null, so each later send tries again and logs again.
  if (bus_) return true;
  g_autoptr(GError) error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) {
    log_line(std::string("no desktop notification: no D-Bus session bus (") + error->message + ")");
    return false;
  }
  // Only the notification server's own signals: another program on the bus
  // must not be able to click our notifications.
  signals_ = g_dbus_connection_signal_subscribe(
      bus_, kServer, kServer, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &DbusNotifier::on_signal,
      new std::shared_ptr<Pending>(pending_), [](gpointer p) { delete static_cast<std::shared_ptr<Pending>*>(p); });
  return true;
}

void DbusNotifier::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                             GVariant* params, gpointer pending_ptr) {
  Pending* pending = static_cast<std::shared_ptr<Pending>*>(pending_ptr)->get();
  const std::string name = signal;
  // The type checks ensure g_variant_get matches the signal's shape; other shapes are ignored.
  if (name == "ActionInvoked" && g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(params, "(u&s)", &id, &action);
    const auto found = pending->actions.find(id);
    // Only the "default" action runs a callback, and only for ids this notifier recorded.
    if (found == pending->actions.end() || std::string(action) != kDefaultAction) return;
    // The click happened in the notification server, not in our windows.
    note_user_action(0);
    // The callback is copied before it runs, so it stays valid even if its entry is erased
    // meanwhile.
    const auto act = found->second;
    act();
  } else if (name == "NotificationClosed" && g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0, reason = 0;
    g_variant_get(params, "(uu)", &id, &reason);
    pending->actions.erase(id);
  }
}

void DbusNotifier::send(Notification notification) {
  require_main_thread(__func__);
  if (!connect()) return;

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (notification.on_default_action) {
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s", "Show");
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(app_id_.c_str()));
  if (!notification.sound.empty())
    g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(notification.sound.c_str()));

  struct Sent {
    std::weak_ptr<Pending> pending;
    std::function<void()> on_default_action;
  };
  // The reply handler takes ownership of Sent and frees it on success and on failure alike.
  auto* sent = new Sent{pending_, std::move(notification.on_default_action)};
  g_dbus_connection_call(
      bus_, kServer, kPath, kServer, "Notify",
      g_variant_new("(susssasa{sv}i)", g_get_application_name() ? g_get_application_name() : app_id_.c_str(), 0u,
                    icon_.c_str(), notification.summary.c_str(), notification.body.c_str(), &actions, &hints,
                    kServerDefaultTimeout),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Sent> sent(static_cast<Sent*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) {
          log_line(std::string("no desktop notification: ") + error->message);
          return;
        }
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        // The id is recorded only while Pending still exists and a callback was given.
        if (auto pending = sent->pending.lock(); pending && sent->on_default_action)
          pending->actions[id] = std::move(sent->on_default_action);
      },
      sent);
}

// For example, /opt/x/bin/prog with app id a.b gives
// /opt/x/share/icons/hicolor/256x256/apps/a.b.png. If no regular file exists there, the app id is
// returned as an icon name.
std::string notification_icon(const std::string& executable, const std::string& app_id) {
  g_autofree gchar* bin = g_path_get_dirname(executable.c_str());
  g_autofree gchar* bundle = g_path_get_dirname(bin);
  std::string file = std::string(bundle) + "/share/icons/hicolor/256x256/apps/" + app_id + ".png";
  if (g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) return file;
  return app_id;
}

}  // namespace nivo::shell::gtk
