/*
 * Builds the three-item tray menu from whether the main window is visible, and carries out the
 * item the user picks.
 */
#include "tray_menu.h"

#include "app/window/main_window.h"
#include "config/window_config.h"

namespace nivo::app {

std::vector<shell::TrayMenuItem> tray_menu(bool window_shown) {
  return {
      {kShowHideItem, window_shown ? "Hide nivo-timer" : "Show nivo-timer", false},
      {kQuitSeparator, "", true},
      {kQuitItem, "Quit", false},
  };
}

std::vector<shell::TrayMenuItem> current_tray_menu(const shell::AppHandle& app) {
  auto window = app.window(config::kMainWindow);
  // With no main window, the menu offers Show.
  if (!window) return tray_menu(false);
  auto visible = window->is_visible();
  return tray_menu(visible.ok() && visible.value());
}

void on_tray_menu_item(const shell::AppHandle& app, int id) {
  switch (id) {
    case kShowHideItem: toggle_main_window(app); return;
    case kQuitItem:
      // With no platform there is nothing to exit, so Quit then does nothing.
      if (shell::Platform* platform = app.platform()) platform->exit(0);
      return;
    // The separator's id lands here too, so picking it does nothing.
    default: return;
  }
}

}  // namespace nivo::app
