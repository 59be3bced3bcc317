/*
 * Builds the tray holder and manages it in the program's state; an empty Status means success.
 */
#include "setup_tray.h"

#include "app_tray.h"

namespace nivo::app {

Status setup_tray(const shell::AppHandle& app) {
  auto tray = AppTray::create(app);
  if (!tray.ok()) return tray.error();
  if (!app.manage(tray.value())) return Error("the tray icon has been set up already");
  return std::nullopt;
}

}  // namespace nivo::app
