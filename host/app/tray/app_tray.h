#pragma once
// The holder of the program's one tray icon, managed by type so that any
// command, handler or task can reach the icon.
#include <memory>
#include <string>

#include "shell/app.h"
#include "shell/error.h"
#include "shell/platform/tray.h"

namespace nivo::app {

class AppTray {
 public:
  AppTray(shell::AppHandle app, std::shared_ptr<shell::Tray> tray);

  // Builds the icon from the default window icon, with no title, tooltip or
  // menu; clicks go to the tray click rule. Main thread, setup step only.
  static Result<std::shared_ptr<AppTray>> create(const shell::AppHandle& app);

  // Sets the text beside the icon, from any thread. On the main thread the
  // change is made at once and its outcome returned; from another thread it
  // is handed to the main thread without waiting, in order, and its outcome
  // is not known (every caller ignores it).
  Status set_title(const std::string& title) const;

 private:
  shell::AppHandle app_;
  std::shared_ptr<shell::Tray> tray_;
};

}  // namespace nivo::app
