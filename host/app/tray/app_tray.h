#pragma once
// The program's one tray icon: its holder, managed by type so that any
// command, handler or task can reach it; how it is built; and what a
// click on it does.
#include <memory>
#include <string>

#include "base/error.h"
#include "shell/app.h"
#include "shell/platform/tray.h"
#include "shell/platform/window_event.h"

namespace nivo::app {

class AppTray {
 public:
  // `main_thread` is the thread that owns `tray` and must outlive it.
  AppTray(std::shared_ptr<shell::Tray> tray, shell::MainThread& main_thread);

  // Builds the icon from the default window icon, with no title or
  // tooltip; clicks go to `on_tray_event`, and its menu is `tray_menu`.
  // Main thread, setup step only.
  static Result<std::shared_ptr<AppTray>> create(const shell::AppHandle& app);

  // Sets the text beside the icon, from any thread. The change is made on
  // the main thread (at once when called there); a failed change is
  // ignored, as every use of the title wants.
  void set_title(const std::string& title) const;

  // Brings the menu's labels in line with the main window. Main thread.
  void refresh_menu(const shell::AppHandle& app) const;

 private:
  std::shared_ptr<shell::Tray> tray_;
  shell::MainThread* main_thread_;
};

// Only the release of a left click reveals the window; presses, other
// buttons, double clicks and pointer movement do nothing.
bool is_reveal_click(const shell::TrayEvent& event);

// The tray icon's event handler.
void on_tray_event(const shell::AppHandle& app, const shell::TrayEvent& event);

// Keeps the menu's Show/Hide label in line as the main window comes and goes.
void on_tray_window_event(const shell::AppHandle& app, const shell::WindowEvent& event);

// Setup step: builds the icon and manages it as `AppTray`, and as the
// timer engine's `TrayTitle`.
Status setup_tray(const shell::AppHandle& app);

}  // namespace nivo::app
