#pragma once
// The tray menu drawn by us, for hosts that ask the item to show its own
// menu (ContextMenu) instead of drawing the one it exports.
#include <functional>
#include <vector>

#include "shell/platform/tray.h"

namespace nivo::shell::gtk {

// Opens `items` as a pop-up menu with its corner at root coordinates
// (x, y), or at the pointer when the host gives none (0, 0). X11 only:
// a Wayland pop-up needs a parent surface and an input serial, which a
// D-Bus call does not bring; returns false there. Main thread.
bool pop_up_menu(const std::vector<TrayMenuItem>& items, int x, int y, const std::function<void(int id)>& on_item);

}  // namespace nivo::shell::gtk
