#pragma once
// Desktop notifications on Linux: org.freedesktop.Notifications over GDBus.
// GNotification would need a GApplication; the program has its own
// single-instance object, so it speaks the protocol itself.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/platform/notifier.h"

namespace nivo::shell::gtk {

class DbusNotifier final : public Notifier {
 public:
  // `app_id` names the desktop entry; `icon` is an icon name or a file path.
  DbusNotifier(std::string app_id, std::string icon);
  ~DbusNotifier() override;
  DbusNotifier(const DbusNotifier&) = delete;
  DbusNotifier& operator=(const DbusNotifier&) = delete;

  void send(Notification notification) override;

 private:
  // Shared with calls still in flight, which may answer after the notifier is gone.
  struct Pending {
    std::map<std::uint32_t, std::function<void()>> actions;  // by the server's notification id
  };
  bool connect();
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                        GVariant* params, gpointer pending);

  std::string app_id_;
  std::string icon_;
  GDBusConnection* bus_ = nullptr;  // owned
  guint signals_ = 0;
  std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

// The program's icon for its notifications: the 256-pixel icon of the
// install folder the program runs from when there is one (a bundle outside
// the icon theme's folders), otherwise the installed icon's name.
std::string notification_icon(const std::string& executable, const std::string& app_id);

}  // namespace nivo::shell::gtk
