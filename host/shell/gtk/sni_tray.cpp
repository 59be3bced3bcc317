/*
 * Publishes a StatusNotifierItem on the session bus. start() takes the bus, registers the object
 * described by the introspection XML, claims a per-process well-known name, builds the exported
 * DbusMenu when there are items, and registers with each watcher that appears. Panels then read
 * state through on_get_property and call on_method, which forwards activation tokens, opens the
 * pop-up menu for ContextMenu and turns clicks into TrayEvents. set_title signals changes so
 * panels re-read Title and ToolTip. The destructor runs on the main thread and undoes whatever
 * start() got done.
 */
#include "sni_tray.h"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "dbus_menu.h"
#include "main_thread.h"
#include "popup_menu.h"
#include "wayland_activation.h"
#include "x11_user_time.h"

namespace nivo::shell::gtk {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// The Menu property points here only when menu_ exists; otherwise it reports "/".
constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";

// ItemIsMenu is false: a left click must reach us as Activate, and the
// Menu opens on a right click. The tooltip repeats the label for the panels
// that show no label (KDE Plasma among them).
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

// The XML is parsed on the first call and kept in the static for later calls. The node describes
// one interface, so index 0 is the item's.
GDBusInterfaceInfo* item_interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// A null error still yields text, so every failure message names a cause.
std::string message_of(const GError* error) { return error ? error->message : "unknown error"; }

// IconPixmap wants ARGB32 in network byte order: A, R, G, B per pixel.
GVariant* pixmap_variant(const RgbaImage& image) {
  // The list holds zero or one pixmap. Zero sizes or a buffer of the wrong length give an empty
  // list: a 2×2 image needs 16 bytes, so 15 bytes yields no pixmap.
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  if (image.width && image.height && image.rgba.size() == std::size_t(image.width) * image.height * 4) {
    std::string argb(image.rgba.size(), '\0');
    // Each pixel's bytes are rotated from R,G,B,A to A,R,G,B, so 10,20,30,255 becomes
    // 255,10,20,30.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      argb[i] = char(image.rgba[i + 3]);
      argb[i + 1] = char(image.rgba[i]);
      argb[i + 2] = char(image.rgba[i + 1]);
      argb[i + 3] = char(image.rgba[i + 2]);
    }
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", gint32(image.width), gint32(image.height), bytes);
  }
  // The sunk reference is the one pixmap_ keeps until the destructor; on_get_property hands out
  // extra references to it.
  return g_variant_ref_sink(g_variant_builder_end(&list));
}

// Returns a new floating empty array on each call, which the caller or GDBus then consumes.
GVariant* empty_pixmap() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

class SniTray final : public Tray {
 public:
  // No bus work happens here. Until start() succeeds, bus_ stays null and the ids stay 0.
  explicit SniTray(TrayOptions options) : options_(std::move(options)), pixmap_(pixmap_variant(options_.icon)) {}

  ~SniTray() override {
    require_main_thread(__func__);
    // Watching stops and the object is unregistered first, so that GDBus no longer calls back with
    // a `this` that is being destroyed.
    if (watch_id_) g_bus_unwatch_name(watch_id_);
    if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
    // Released asynchronously with no reply awaited, and only when RequestName had made us primary
    // owner.
    if (owns_name_)
      g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "ReleaseName", g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                             -1, nullptr, nullptr, nullptr);
    menu_.reset();
    if (bus_) g_object_unref(bus_);
    g_variant_unref(pixmap_);
  }

  // Each step that fails returns early but leaves what it already set, so the destructor can undo
  // the partial work. For example, a refused name still leaves object_id_ set for unregistering.
  Status start() {
    require_main_thread(__func__);
    g_autoptr(GError) error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) return Status::failure("cannot show the tray icon: no D-Bus session bus (" + message_of(error) + ")");

    // Static because GDBus keeps the pointer for as long as the object is registered. There is no
    // set_property handler because every property is read-only.
    static const GDBusInterfaceVTable vtable = {&SniTray::on_method, &SniTray::on_get_property, nullptr, {}};
    object_id_ =
        g_dbus_connection_register_object(bus_, kItemPath, item_interface_info(), &vtable, this, nullptr, &error);
    if (!object_id_) return Status::failure("cannot show the tray icon: " + message_of(error));

    // The counter makes names distinct within one process: with pid 4242, a second tray is named
    // "org.kde.StatusNotifierItem-4242-2".
    static std::atomic<int> serial{0};
    bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    // DO_NOT_QUEUE makes a taken name return a non-primary answer at once instead of waiting in
    // line for it.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", bus_name_.c_str(), guint32(G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE)), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply)
      return Status::failure("cannot show the tray icon: cannot own " + bus_name_ + " (" + message_of(error) + ")");
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    if (answer != 1 /* primary owner */)
      return Status::failure("cannot show the tray icon: the bus name " + bus_name_ + " is taken");
    // Set only after success, so the destructor releases only a name we actually hold.
    owns_name_ = true;

    // A tray started without items never has menu_. That decides the Menu property, whether
    // set_menu succeeds and whether ContextMenu draws anything.
    if (!options_.menu.empty())
      menu_ = std::make_unique<DbusMenu>(kMenuPath, options_.menu, options_.on_menu_item, options_.on_menu_opening);

    // The panel's watcher may start before or after us, and may restart:
    // register with each one that appears.
    watch_id_ = g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               &SniTray::on_watcher_appeared, nullptr, this, nullptr);
    return Status::success();
  }

  // An unchanged title emits nothing. XAyatanaNewLabel carries the label itself with an empty
  // guide; the other two make panels re-read Title and ToolTip. Emission stops at the first
  // failure.
  Status set_title(const std::string& title) override {
    require_main_thread(__func__);
    if (title == title_) return Status::success();
    title_ = title;
    g_autoptr(GError) error = nullptr;
    if (!g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, "XAyatanaNewLabel",
                                       g_variant_new("(ss)", title_.c_str(), ""), &error) ||
        !g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, "NewTitle", nullptr, &error) ||
        !g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, "NewToolTip", nullptr, &error))
      return Status::failure("cannot update the tray title: " + message_of(error));
    return Status::success();
  }

  Status set_menu(const std::vector<TrayMenuItem>& menu) override {
    require_main_thread(__func__);
    // Stored before the check, so the items are replaced even when the call then fails for lack of
    // a menu.
    options_.menu = menu;
    // An item without a menu at start has no Menu property for hosts to follow.
    if (!menu_) return Status::failure("the tray icon was made without a menu");
    menu_->set(menu);
    return Status::success();
  }

 private:
  // Runs on every appearance of the watcher, including after it restarts, and sends our bus name
  // each time.
  static void on_watcher_appeared(GDBusConnection* bus, const gchar*, const gchar* owner, gpointer self) {
    // The reply does not matter: without a watcher the icon is simply not shown.
    g_dbus_connection_call(bus, owner, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", static_cast<SniTray*>(self)->bus_name_.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<SniTray*>(self_ptr);
    const std::string name = method;
    if (name == "ProvideXdgActivationToken") {
      // A Wayland panel hands over the click's token just before Activate.
      const gchar* token = nullptr;
      g_variant_get(params, "(&s)", &token);
      note_activation_token(token);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    // The panel's call is answered before any handler or pop-up runs. Scroll is answered here too,
    // but then returns without an event.
    g_dbus_method_invocation_return_value(invocation, nullptr);

    TrayEvent event;
    if (name == "Activate") {
      event.button = MouseButton::Left;
      // The click happened in the panel, just now; let a present() that
      // follows count as the user's own action.
      note_user_action(0);
    } else if (name == "ContextMenu") {
      event.button = MouseButton::Right;
      // A host that draws no exported menu asks us to: the same items.
      if (self->menu_) {
        gint32 x = 0, y = 0;
        // A host that gives 0, 0 gets the menu at the pointer, because pop_up_menu treats that
        // pair as "no position".
        g_variant_get(params, "(ii)", &x, &y);
        // This runs before pop_up_menu reads options_.menu, so items replaced through set_menu
        // inside the callback are the ones shown.
        if (auto opening = self->options_.on_menu_opening) opening();
        (void)pop_up_menu(self->options_.menu, x, y, self->options_.on_menu_item);
      }
    } else if (name == "SecondaryActivate") event.button = MouseButton::Middle;
    else return;  // Scroll
    // A host reports a finished click, so the release is what we see.
    event.kind = TrayEvent::Kind::Click;
    // ContextMenu still reports a right click when the pop-up could not open, for example off X11.
    event.state = ButtonState::Up;
    if (auto on_event = self->options_.on_event) on_event(event);
  }

  // Each call builds a fresh value for GDBus to consume. Names outside this list get
  // UNKNOWN_PROPERTY.
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                   GError** error, gpointer self_ptr) {
    auto* self = static_cast<SniTray*>(self_ptr);
    const std::string name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(g_get_application_name() ? g_get_application_name() : "nivo-timer");
    if (name == "Title" || name == "XAyatanaLabel") return g_variant_new_string(self->title_.c_str());
    // The tooltip has an empty icon name, no pixmaps, the application name as its heading and the
    // label as its body.
    if (name == "ToolTip")
      return g_variant_new("(s@a(iiay)ss)", "", empty_pixmap(),
                           g_get_application_name() ? g_get_application_name() : "", self->title_.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    // An extra reference is returned because GDBus consumes the value it gets back, while pixmap_
    // keeps its own.
    if (name == "IconPixmap") return g_variant_ref(self->pixmap_);
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmap();
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(self->menu_ ? kMenuPath : "/");
    if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName" || name == "XAyatanaLabelGuide")
      return g_variant_new_string("");
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }

  // Holds the callbacks and the current menu items; set_menu overwrites `menu`.
  TrayOptions options_;
  std::unique_ptr<DbusMenu> menu_;
  GVariant* pixmap_;
  std::string title_;
  // Null until start() gets the bus; set_title and set_menu assume start() succeeded.
  GDBusConnection* bus_ = nullptr;
  guint object_id_ = 0;
  guint watch_id_ = 0;
  bool owns_name_ = false;
  std::string bus_name_;
};

}  // namespace

// The tray is created before start() because start() registers `this` with GDBus. On failure the
// only reference drops here, so the destructor undoes what start() had done, on this same main
// thread.
Result<std::shared_ptr<Tray>> create_sni_tray(TrayOptions options) {
  auto tray = std::make_shared<SniTray>(std::move(options));
  if (Status started = tray->start(); !started.ok()) return Result<std::shared_ptr<Tray>>::failure(started);
  return std::shared_ptr<Tray>(tray);
}

}  // namespace nivo::shell::gtk
