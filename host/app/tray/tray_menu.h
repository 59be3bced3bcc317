#pragma once
// The tray icon's menu: where desktop users look for Show/Hide and Quit.
#include <vector>

#include "shell/app.h"
#include "shell/platform/tray.h"

namespace nivo::app {

// Ids stay the same whatever the labels say, so a host that keeps the menu
// it read needs only the changed label.
enum TrayMenuId : int { kShowHideItem = 1, kQuitSeparator = 2, kQuitItem = 3 };

// "Hide nivo-timer" while the window is shown, "Show nivo-timer" while it
// is hidden or minimised; then a separator and "Quit".
std::vector<shell::TrayMenuItem> tray_menu(bool window_shown);

// The menu as the main window is now. A window whose state cannot be read
// is offered "Show", which is what picking the item then does. Main thread.
std::vector<shell::TrayMenuItem> current_tray_menu(const shell::AppHandle& app);

// An item was picked: Show/Hide toggles the window as the hot key does;
// Quit ends the program the orderly way, as Ctrl+Q does. Unknown ids do
// nothing. Main thread.
void on_tray_menu_item(const shell::AppHandle& app, int id);

}  // namespace nivo::app
