#include "portal_hotkeys.h"

#include <gio/gio.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop_portal.h"
#include "main_thread.h"
#include "wayland_activation.h"

namespace nivo::shell::gtk {

namespace {

constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

std::string why_not(const GError* error) {
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
    return "no desktop portal answers on the session bus";
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT))
    return "the desktop portal offers no global shortcuts";
  if (!error) return "the desktop portal failed";
  g_autoptr(GError) plain = g_error_copy(error);
  g_dbus_error_strip_remote_error(plain);
  return std::string("the desktop portal failed (") + plain->message + ")";
}

// Request and session paths are built from our unique bus name and a token
// of our own, so we can listen for the answer before we ask.
std::string sender_part(GDBusConnection* bus) {
  std::string name = g_dbus_connection_get_unique_name(bus);
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

std::string next_token() {
  static unsigned serial = 0;
  return "nivo_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
}

class PortalGlobalShortcuts final : public GlobalShortcuts {
 public:
  PortalGlobalShortcuts(GDBusConnection* bus, ShortcutHandler handler)
      : bus_(bus), handler_(std::move(handler)), cancellable_(g_cancellable_new()) {
    activated_id_ = g_dbus_connection_signal_subscribe(bus_, kPortalName, kShortcutsInterface, "Activated", kPortalPath,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &PortalGlobalShortcuts::on_activation, this, nullptr);
    deactivated_id_ = g_dbus_connection_signal_subscribe(bus_, kPortalName, kShortcutsInterface, "Deactivated",
                                                         kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                         &PortalGlobalShortcuts::on_activation, this, nullptr);
  }

  ~PortalGlobalShortcuts() override {
    require_main_thread(__func__);
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    g_dbus_connection_signal_unsubscribe(bus_, activated_id_);
    g_dbus_connection_signal_unsubscribe(bus_, deactivated_id_);
    if (response_id_) g_dbus_connection_signal_unsubscribe(bus_, response_id_);
    // The desktop drops our bindings with the session; it would also notice us leave the bus.
    if (!session_.empty())
      g_dbus_connection_call(bus_, kPortalName, session_.c_str(), kSessionInterface, "Close", nullptr, nullptr,
                             G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    g_object_unref(bus_);
  }

  PortalGlobalShortcuts(const PortalGlobalShortcuts&) = delete;
  PortalGlobalShortcuts& operator=(const PortalGlobalShortcuts&) = delete;

  void register_shortcut(const Shortcut& shortcut, const ShortcutName& name, ShortcutBound bound) override {
    require_main_thread(__func__);
    switch (phase_) {
      case Phase::Idle:
        wanted_.push_back(Wanted{shortcut, name, std::move(bound), false});
        create_session();
        return;
      case Phase::CreatingSession:
        // Still in time to be bound with the others.
        wanted_.push_back(Wanted{shortcut, name, std::move(bound), false});
        return;
      case Phase::Failed: bound(Result<std::string>::failure(failure_)); return;
      case Phase::Binding:
      case Phase::Bound:
        bound(Result<std::string>::failure("the desktop portal takes a program's shortcuts all at once, and " +
                                           describe_shortcut(shortcut) + " came too late"));
        return;
    }
  }

 private:
  enum class Phase { Idle, CreatingSession, Binding, Bound, Failed };

  struct Wanted {
    Shortcut shortcut;
    ShortcutName name;
    ShortcutBound bound;
    bool down;
  };

  void create_session() {
    phase_ = Phase::CreatingSession;
    const std::string token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(token.c_str()));
    ask("CreateSession", g_variant_new("(a{sv})", &options), token);
  }

  void bind() {
    phase_ = Phase::Binding;
    const std::string token = next_token();
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    for (const Wanted& w : wanted_) {
      GVariantBuilder details;
      g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&details, "{sv}", "description", g_variant_new_string(w.name.description.c_str()));
      g_variant_builder_add(&details, "{sv}", "preferred_trigger",
                            g_variant_new_string(portal_trigger(w.shortcut).c_str()));
      g_variant_builder_add(&shortcuts, "(sa{sv})", w.name.id.c_str(), &details);
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    ask("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options), token);
  }

  // Portal calls answer twice: the call returns the request's path at
  // once, the outcome comes later as that request's Response signal.
  void ask(const char* method, GVariant* parameters, const std::string& token) {
    listen_for_response("/org/freedesktop/portal/desktop/request/" + sender_part(bus_) + "/" + token);
    g_dbus_connection_call(bus_, kPortalName, kPortalPath, kShortcutsInterface, method, parameters,
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           &PortalGlobalShortcuts::on_asked, this);
  }

  void listen_for_response(const std::string& request) {
    if (response_id_) g_dbus_connection_signal_unsubscribe(bus_, response_id_);
    request_ = request;
    // Subscribed before the call goes out, on the same connection: the
    // bus has the match rule before the portal can answer.
    response_id_ = g_dbus_connection_signal_subscribe(bus_, kPortalName, kRequestInterface, "Response", request.c_str(),
                                                      nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                      &PortalGlobalShortcuts::on_response, this, nullptr);
  }

  static void on_asked(GObject* source, GAsyncResult* result, gpointer self_ptr) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // we are gone
    auto* self = static_cast<PortalGlobalShortcuts*>(self_ptr);
    if (!reply) {
      self->fail(why_not(error));
      return;
    }
    // Portals older than the handle_token option choose the path themselves.
    const gchar* request = nullptr;
    g_variant_get(reply, "(&o)", &request);
    if (self->request_ != request) self->listen_for_response(request);
  }

  static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self_ptr) {
    auto* self = static_cast<PortalGlobalShortcuts*>(self_ptr);
    g_dbus_connection_signal_unsubscribe(self->bus_, self->response_id_);
    self->response_id_ = 0;
    guint32 code = 2;
    g_autoptr(GVariant) results = nullptr;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
      g_variant_get(parameters, "(u@a{sv})", &code, &results);
    if (self->phase_ == Phase::CreatingSession) self->session_created(code, results);
    else if (self->phase_ == Phase::Binding) self->shortcuts_bound(code, results);
  }

  void session_created(guint32 code, GVariant* results) {
    if (code != 0) {
      fail(code == 1 ? "the desktop declined a shortcut session" : "the desktop portal refused a shortcut session");
      return;
    }
    // A string by the portal's own description, an object path in some back ends.
    g_autoptr(GVariant) handle = g_variant_lookup_value(results, "session_handle", nullptr);
    if (handle && (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH)))
      session_ = g_variant_get_string(handle, nullptr);
    if (session_.empty() || !g_variant_is_object_path(session_.c_str())) {
      session_.clear();
      fail("the desktop portal gave no shortcut session");
      return;
    }
    bind();
  }

  void shortcuts_bound(guint32 code, GVariant* results) {
    if (code != 0) {
      fail(code == 1 ? "the binding was declined in the desktop's dialog" : "the desktop portal refused the binding");
      return;
    }
    phase_ = Phase::Bound;
    g_autoptr(GVariant) bound =
        results ? g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")) : nullptr;
    std::vector<std::pair<ShortcutBound, Result<std::string>>> outcomes;
    for (Wanted& w : wanted_) {
      std::optional<std::string> trigger;
      if (bound) {
        GVariantIter iter;
        g_variant_iter_init(&iter, bound);
        const gchar* id = nullptr;
        GVariant* details = nullptr;
        while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &details)) {
          if (w.name.id == id && !trigger) {
            const gchar* text = nullptr;
            trigger = g_variant_lookup(details, "trigger_description", "&s", &text) && text && *text
                          ? std::string(text)
                          : describe_shortcut(w.shortcut);
          }
          g_variant_unref(details);
        }
      }
      if (trigger) outcomes.emplace_back(std::move(w.bound), *trigger);
      else
        outcomes.emplace_back(std::move(w.bound), Result<std::string>::failure("the desktop bound no keys to " +
                                                                               describe_shortcut(w.shortcut)));
    }
    for (auto& [tell, outcome] : outcomes)
      if (tell) tell(std::move(outcome));
  }

  void fail(const std::string& why) {
    phase_ = Phase::Failed;
    failure_ = why;
    std::vector<ShortcutBound> waiting;
    for (Wanted& w : wanted_) waiting.push_back(std::move(w.bound));
    wanted_.clear();
    for (auto& tell : waiting)
      if (tell) tell(Result<std::string>::failure(why));
  }

  static void on_activation(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                            GVariant* parameters, gpointer self_ptr) {
    auto* self = static_cast<PortalGlobalShortcuts*>(self_ptr);
    if (self->phase_ != Phase::Bound || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    guint64 timestamp = 0;
    g_autoptr(GVariant) options = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
    if (self->session_ != session) return;
    const bool pressed = std::string(signal) == "Activated";
    if (!pressed) self->releases_seen_ = true;
    for (Wanted& w : self->wanted_) {
      if (w.name.id != id) continue;
      if (pressed) {
        // A held key: a second press before the release. Only a portal
        // that reports releases can say so; with one that never does,
        // every press counts.
        if (w.down && self->releases_seen_) return;
        w.down = true;
        const gchar* token = nullptr;
        if (g_variant_lookup(options, "activation_token", "&s", &token) && token) note_activation_token(token);
      } else {
        if (!w.down) return;
        w.down = false;
      }
      if (ShortcutHandler handler = self->handler_)
        handler(w.shortcut, pressed ? ShortcutState::Pressed : ShortcutState::Released);
      return;
    }
  }

  GDBusConnection* bus_;  // owned
  ShortcutHandler handler_;
  GCancellable* cancellable_;  // owned
  guint activated_id_ = 0;
  guint deactivated_id_ = 0;
  guint response_id_ = 0;
  bool releases_seen_ = false;
  Phase phase_ = Phase::Idle;
  std::string request_;
  std::string session_;
  std::string failure_;
  std::vector<Wanted> wanted_;
};

}  // namespace

std::string portal_trigger(const Shortcut& shortcut) {
  // The XDG shortcuts format: modifiers by their upper-case names, then the
  // key by its XKB key-symbol name.
  std::string text;
  if (shortcut.modifiers.has(Modifier::Control)) text += "CTRL+";
  if (shortcut.modifiers.has(Modifier::Alt)) text += "ALT+";
  if (shortcut.modifiers.has(Modifier::Shift)) text += "SHIFT+";
  if (shortcut.modifiers.has(Modifier::Super)) text += "LOGO+";
  switch (shortcut.key) {
    case PhysicalKey::KeyE: text += "e"; break;
  }
  return text;
}

Result<std::shared_ptr<GlobalShortcuts>> create_portal_global_shortcuts(ShortcutHandler handler) {
  require_main_thread(__func__);
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus)
    return Result<std::shared_ptr<GlobalShortcuts>>::failure(
        std::string("no D-Bus session bus to reach the desktop portal (") + (error ? error->message : "?") + ")");
  return std::shared_ptr<GlobalShortcuts>(std::make_shared<PortalGlobalShortcuts>(bus, std::move(handler)));
}

}  // namespace nivo::shell::gtk
