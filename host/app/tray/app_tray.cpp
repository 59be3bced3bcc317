#include "app_tray.h"

namespace nivo::app {

AppTray::AppTray(shell::AppHandle app, std::shared_ptr<shell::Tray> tray)
    : app_(std::move(app)), tray_(std::move(tray)) {}

Status AppTray::set_title(const std::string& title) const {
  shell::Platform* platform = app_.platform();
  if (!platform || platform->main_thread().is_current()) return tray_->set_title(title);
  // The countdown sets a title every tick and sleeps only afterwards, so a
  // wait here would add the main thread's round trip (about half a
  // millisecond) to every second. Titles still reach the icon in order.
  platform->main_thread().post([tray = tray_, title] { (void)tray->set_title(title); });
  return std::nullopt;
}

}  // namespace nivo::app
