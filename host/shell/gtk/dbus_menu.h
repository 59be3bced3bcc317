#pragma once
// A tray icon's menu as StatusNotifierItem hosts read it: the
// com.canonical.dbusmenu interface, served by libdbusmenu-glib on the
// session bus. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "shell/platform/tray.h"

namespace nivo::shell::gtk {

class DbusMenu {
 public:
  // Serves `items` at `object_path` on the session bus.
  DbusMenu(const char* object_path, const std::vector<TrayMenuItem>& items, std::function<void(int id)> on_item,
           std::function<void()> on_opening);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // Items that keep their ids change in place, so hosts only hear of the
  // changed labels; any other change replaces the layout.
  void set(const std::vector<TrayMenuItem>& items);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nivo::shell::gtk
