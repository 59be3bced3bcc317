#include "app_tray.h"

namespace nivo::app {

AppTray::AppTray(shell::AppHandle app, std::shared_ptr<shell::Tray> tray)
    : app_(std::move(app)), tray_(std::move(tray)) {}

Status AppTray::set_title(const std::string& title) const {
  Status result = Error("the program is shutting down");
  app_.run_on_main([&] { result = tray_->set_title(title); });
  return result;
}

}  // namespace nivo::app
