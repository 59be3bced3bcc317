#include "desktop_color_scheme.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "desktop_portal.h"
#include "main_thread.h"

namespace nivo::shell::gtk {

namespace {

constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// Room for the bus to start the portal on first use; a session that has
// none answers at once.
constexpr int kReadTimeoutMs = 1000;

enum : guint32 { kNoPreference = 0, kPreferDark = 1, kPreferLight = 2 };

// The GTK setting as the desktop left it, for "no preference".
gboolean desktop_default = FALSE;

void apply(guint32 scheme) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  const gboolean dark = scheme == kPreferDark ? TRUE : scheme == kPreferLight ? FALSE : desktop_default;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

// The portal's Read wraps the value in a second variant; ReadOne does not.
bool scheme_of(GVariant* value, guint32* scheme) {
  g_autoptr(GVariant) inner =
      g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT) ? g_variant_get_variant(value) : g_variant_ref(value);
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) return scheme_of(inner, scheme);
  if (!g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) return false;
  *scheme = g_variant_get_uint32(inner);
  return true;
}

void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* params,
                        gpointer) {
  const char* ns = nullptr;
  const char* key = nullptr;
  g_autoptr(GVariant) value = nullptr;
  g_variant_get(params, "(&s&sv)", &ns, &key, &value);
  guint32 scheme = kNoPreference;
  if (g_strcmp0(ns, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0 && scheme_of(value, &scheme)) apply(scheme);
}

}  // namespace

void follow_desktop_color_scheme() {
  require_main_thread(__func__);
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &desktop_default, nullptr);

  // Kept for the whole run: the subscription lives on it.
  static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  // Subscribed first, so a change between the read and the subscription is not lost.
  g_dbus_connection_signal_subscribe(bus, kPortalName, kSettings, "SettingChanged", kPortalPath, kAppearance,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, nullptr, nullptr);
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, kSettings, "Read", g_variant_new("(ss)", kAppearance, kColorScheme),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, nullptr, nullptr);
  if (!reply) return;
  g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
  guint32 scheme = kNoPreference;
  if (scheme_of(value, &scheme)) apply(scheme);
}

}  // namespace nivo::shell::gtk
