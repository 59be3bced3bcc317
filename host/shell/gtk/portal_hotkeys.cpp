#include "portal_hotkeys.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop_portal.h"
#include "main_thread.h"
#include "wayland_activation.h"

// One start-up sequence for the GlobalShortcuts portals we know, and which
// of them needs which step:
//
// 1. CreateSession, with a session token that is the same at every start
//    and our shortcuts in a `shortcuts` option. Plasma 5.27 (Debian 12's
//    xdg-desktop-portal-kde) takes shortcuts only from there: it files them
//    in kglobalaccel under a component named after the app id and the
//    session token (an unsandboxed program has no app id there, so the
//    token alone), binds the preferred keys unless the user has chosen
//    others for that component, and lists the shortcuts in its answer. A
//    token that changed each run made a new component each run, and the
//    user's keys were lost at the next start. Other portals ignore the option.
// 2. ListShortcuts, which the interface recommends to learn what an earlier
//    session of the same program bound: Plasma 5.27 lists what step 1 bound,
//    newer Plasma and GNOME what the user kept from an earlier run.
// 3. BindShortcuts, unless the answer to step 1 already listed every
//    shortcut. Plasma 5.27 ignores BindShortcuts' list, answers with an
//    empty one and opens System Settings' shortcuts page each time, so it
//    is never called there. Newer Plasma makes shortcuts active only through
//    BindShortcuts, in every session, and asks the user only about ids it
//    has not seen before; GNOME 48 and later ask in a dialog on the first
//    bind and not again. The documented interface binds what is asked.
// 4. While the program runs: ShortcutsChanged carries keys the user changed
//    in the desktop's settings. Activated goes to the whole bus, for every
//    program's sessions, so it is matched by session; it often has timestamp
//    0 and no activation token, and Plasma sends no Deactivated at all.
// 5. Session.Close at an orderly exit (release), so the desktop drops the
//    session at once rather than when it notices us leave the bus.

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

// Request paths are built from our unique bus name and a token of our own,
// so we can listen for the answer before we ask.
std::string sender_part(GDBusConnection* bus) {
  std::string name = g_dbus_connection_get_unique_name(bus);
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

std::string next_request_token() {
  static unsigned serial = 0;
  return "nivo_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
}

// What a portal's answer says it holds, by shortcut id: the keys as the
// desktop names them, empty when it has none for the id, nothing when it
// does not say.
using Listed = std::map<std::string, std::optional<std::string>>;

Listed read_shortcuts(GVariant* list) {
  Listed listed;
  if (!list || !g_variant_is_of_type(list, G_VARIANT_TYPE("a(sa{sv})"))) return listed;
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  const gchar* id = nullptr;
  GVariant* details = nullptr;
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &details)) {
    const gchar* text = nullptr;
    if (g_variant_lookup(details, "trigger_description", "&s", &text) && text) listed[id] = std::string(text);
    else listed.emplace(id, std::nullopt);
    g_variant_unref(details);
  }
  return listed;
}

Listed read_shortcuts_in(GVariant* results) {
  if (!results) return {};
  g_autoptr(GVariant) list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
  return read_shortcuts(list);
}

GVariant* shortcut_list(const std::vector<std::pair<Shortcut, ShortcutName>>& wanted) {
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  for (const auto& [shortcut, name] : wanted) {
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&details, "{sv}", "description", g_variant_new_string(name.description.c_str()));
    g_variant_builder_add(&details, "{sv}", "preferred_trigger",
                          g_variant_new_string(portal_trigger(shortcut).c_str()));
    g_variant_builder_add(&shortcuts, "(sa{sv})", name.id.c_str(), &details);
  }
  return g_variant_builder_end(&shortcuts);
}

class PortalGlobalShortcuts final : public GlobalShortcuts {
 public:
  PortalGlobalShortcuts(GDBusConnection* bus, std::string session_token, ShortcutHandler handler)
      : bus_(bus),
        session_token_(std::move(session_token)),
        handler_(std::move(handler)),
        cancellable_(g_cancellable_new()) {
    for (const char* signal : {"Activated", "Deactivated", "ShortcutsChanged"})
      signal_ids_.push_back(g_dbus_connection_signal_subscribe(bus_, kPortalName, kShortcutsInterface, signal,
                                                               kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                               &PortalGlobalShortcuts::on_signal, this, nullptr));
  }

  // Any thread: the last holder of the program's state may be a worker.
  ~PortalGlobalShortcuts() override {
    close();
    g_object_unref(cancellable_);
    for (guint id : signal_ids_) g_dbus_connection_signal_unsubscribe(bus_, id);
    if (response_id_) g_dbus_connection_signal_unsubscribe(bus_, response_id_);
    g_object_unref(bus_);
  }

  PortalGlobalShortcuts(const PortalGlobalShortcuts&) = delete;
  PortalGlobalShortcuts& operator=(const PortalGlobalShortcuts&) = delete;

  void register_shortcut(const Shortcut& shortcut, const ShortcutName& name, ShortcutBound bound) override {
    require_main_thread(__func__);
    switch (phase_) {
      case Phase::Idle:
        wanted_.push_back(Wanted{shortcut, name, std::move(bound), false, {}});
        create_session();
        return;
      case Phase::CreatingSession:
        // Still in time to be bound with the others.
        wanted_.push_back(Wanted{shortcut, name, std::move(bound), false, {}});
        return;
      case Phase::Failed: bound(Result<std::string>::failure(failure_)); return;
      case Phase::Released: bound(Result<std::string>::failure("the program is quitting")); return;
      case Phase::Listing:
      case Phase::Binding:
      case Phase::Bound:
        bound(Result<std::string>::failure("the desktop portal takes a program's shortcuts all at once, and " +
                                           describe_shortcut(shortcut) + " came too late"));
        return;
    }
  }

  void release() override {
    require_main_thread(__func__);
    close();
  }

 private:
  enum class Phase { Idle, CreatingSession, Listing, Binding, Bound, Failed, Released };

  void close() {
    if (phase_ == Phase::Released) return;
    phase_ = Phase::Released;
    g_cancellable_cancel(cancellable_);
    if (session_.empty()) return;
    // Sent, not waited for: the bus delivers it after we have left.
    g_dbus_connection_call(bus_, kPortalName, session_.c_str(), kSessionInterface, "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    session_.clear();
  }

  struct Wanted {
    Shortcut shortcut;
    ShortcutName name;
    ShortcutBound bound;
    bool down = false;
    std::string told;  // the last outcome given to `bound`: "+keys" or "-why"
  };

  std::vector<std::pair<Shortcut, ShortcutName>> wanted_list() const {
    std::vector<std::pair<Shortcut, ShortcutName>> list;
    for (const Wanted& w : wanted_) list.emplace_back(w.shortcut, w.name);
    return list;
  }

  void create_session() {
    phase_ = Phase::CreatingSession;
    const std::string token = next_request_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token_.c_str()));
    g_variant_builder_add(&options, "{sv}", "shortcuts", shortcut_list(wanted_list()));
    ask("CreateSession", g_variant_new("(a{sv})", &options), token);
  }

  void list() {
    phase_ = Phase::Listing;
    const std::string token = next_request_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    ask("ListShortcuts", g_variant_new("(oa{sv})", session_.c_str(), &options), token);
  }

  void bind() {
    phase_ = Phase::Binding;
    const std::string token = next_request_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    ask("BindShortcuts",
        g_variant_new("(o@a(sa{sv})sa{sv})", session_.c_str(), shortcut_list(wanted_list()), "", &options), token);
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
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // released, or gone
    auto* self = static_cast<PortalGlobalShortcuts*>(self_ptr);
    if (!reply) {
      // A portal without ListShortcuts can still bind.
      if (self->phase_ == Phase::Listing) self->listed(2, nullptr);
      else self->fail(why_not(error));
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
    switch (self->phase_) {
      case Phase::CreatingSession: self->session_created(code, results); return;
      case Phase::Listing: self->listed(code, results); return;
      case Phase::Binding: self->shortcuts_bound(code, results); return;
      default: return;
    }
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
    taken_at_creation_ = read_shortcuts_in(results);
    list();
  }

  // A failed or refused list is no reason to stop: BindShortcuts says the rest.
  void listed(guint32 code, GVariant* results) {
    Listed known = code == 0 ? read_shortcuts_in(results) : Listed{};
    // What the desktop took at creation is bound already (Plasma 5.27), and
    // binding again would only open its settings page.
    bool all_taken = true;
    for (const Wanted& w : wanted_) all_taken = all_taken && taken_at_creation_.count(w.name.id);
    if (all_taken) {
      known.merge(taken_at_creation_);
      settle(known);
      return;
    }
    listed_ = std::move(known);
    bind();
  }

  void shortcuts_bound(guint32 code, GVariant* results) {
    if (code != 0) {
      fail(code == 1 ? "the binding was declined in the desktop's dialog" : "the desktop portal refused the binding");
      return;
    }
    // The binding's own answer first, then what the desktop listed before.
    Listed bound = read_shortcuts_in(results);
    bound.merge(listed_);
    settle(bound);
  }

  void settle(const Listed& listed) {
    phase_ = Phase::Bound;
    tell(listed);
  }

  Result<std::string> outcome(const Wanted& w, const Listed& listed) const {
    auto it = listed.find(w.name.id);
    if (it == listed.end())
      return Result<std::string>::failure("the desktop bound no keys to " + describe_shortcut(w.shortcut));
    // A portal that does not name the keys bound the ones we asked for.
    if (!it->second) return describe_shortcut(w.shortcut);
    if (it->second->empty())
      return Result<std::string>::failure("the desktop's shortcut settings give \"" + w.name.description +
                                          "\" no keys");
    return *it->second;
  }

  // Gives each shortcut's outcome to its `bound`, unless it was given already.
  void tell(const Listed& listed, bool only_listed = false) {
    std::vector<std::pair<ShortcutBound, Result<std::string>>> news;
    for (Wanted& w : wanted_) {
      if (only_listed && !listed.count(w.name.id)) continue;
      Result<std::string> now = outcome(w, listed);
      std::string said = now.ok() ? "+" + now.value() : "-" + now.error();
      if (said == w.told) continue;
      w.told = std::move(said);
      news.emplace_back(w.bound, std::move(now));
    }
    for (auto& [bound, now] : news)
      if (bound) bound(std::move(now));
  }

  void fail(const std::string& why) {
    phase_ = Phase::Failed;
    failure_ = why;
    std::vector<ShortcutBound> waiting;
    for (Wanted& w : wanted_) waiting.push_back(std::move(w.bound));
    wanted_.clear();
    for (auto& bound : waiting)
      if (bound) bound(Result<std::string>::failure(why));
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                        GVariant* parameters, gpointer self_ptr) {
    auto* self = static_cast<PortalGlobalShortcuts*>(self_ptr);
    if (self->phase_ != Phase::Bound) return;
    const std::string name = signal;
    if (name == "ShortcutsChanged") {
      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) return;
      const gchar* session = nullptr;
      g_autoptr(GVariant) list = nullptr;
      g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &list);
      if (self->session_ == session) self->tell(read_shortcuts(list), true);
      return;
    }
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    guint64 timestamp = 0;
    g_autoptr(GVariant) options = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
    if (self->session_ != session) return;  // another program's, or an earlier run's
    self->on_activation(id, name == "Activated", options);
  }

  void on_activation(const std::string& id, bool pressed, GVariant* options) {
    if (!pressed) releases_seen_ = true;
    for (Wanted& w : wanted_) {
      if (w.name.id != id) continue;
      if (pressed) {
        // A held key: a second press before the release. Only a portal
        // that reports releases can say so; with one that never does,
        // every press counts.
        if (w.down && releases_seen_) return;
        w.down = true;
        const gchar* token = nullptr;
        if (g_variant_lookup(options, "activation_token", "&s", &token) && token) note_activation_token(token);
      } else {
        if (!w.down) return;
        w.down = false;
      }
      if (ShortcutHandler handler = handler_)
        handler(w.shortcut, pressed ? ShortcutState::Pressed : ShortcutState::Released);
      return;
    }
  }

  GDBusConnection* bus_;  // owned
  const std::string session_token_;
  ShortcutHandler handler_;
  GCancellable* cancellable_;  // owned
  std::vector<guint> signal_ids_;
  guint response_id_ = 0;
  bool releases_seen_ = false;
  Phase phase_ = Phase::Idle;
  std::string request_;
  std::string session_;
  std::string failure_;
  Listed taken_at_creation_;
  Listed listed_;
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

std::string session_token(const std::string& app_id) {
  std::string token;
  for (const char c : app_id) token += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return token.empty() ? "nivo_timer" : token;
}

Result<std::shared_ptr<GlobalShortcuts>> create_portal_global_shortcuts(const std::string& app_id,
                                                                        ShortcutHandler handler) {
  require_main_thread(__func__);
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus)
    return Result<std::shared_ptr<GlobalShortcuts>>::failure(
        std::string("no D-Bus session bus to reach the desktop portal (") + (error ? error->message : "?") + ")");
  return std::shared_ptr<GlobalShortcuts>(
      std::make_shared<PortalGlobalShortcuts>(bus, session_token(app_id), std::move(handler)));
}

}  // namespace nivo::shell::gtk
