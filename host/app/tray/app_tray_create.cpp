/*
 * Builds the tray icon for a program. It first checks that a desktop back end exists. It then
 * gives the platform the default icon and a click handler that passes every tray event to the
 * click rule, and wraps the created tray in an AppTray.
 */
#include "app_tray.h"
#include "config/default_icon.h"
#include "tray_click.h"

namespace nivo::app {

Result<std::shared_ptr<AppTray>> AppTray::create(const shell::AppHandle& app) {
  shell::Platform* platform = app.platform();
  if (!platform) return Result<std::shared_ptr<AppTray>>::failure("no desktop back end to show a tray icon");

  shell::TrayOptions options;
  options.icon = config::default_window_icon();
  options.on_event = [app](const shell::TrayEvent& event) { on_tray_event(app, event); };

  auto tray = platform->create_tray(std::move(options));
  if (!tray.ok()) return Result<std::shared_ptr<AppTray>>::failure(tray.error());
  return std::make_shared<AppTray>(app, tray.value());
}

}  // namespace nivo::app
