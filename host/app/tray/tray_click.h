#pragma once
#include "shell/app.h"
#include "shell/platform/tray.h"

namespace nivo::app {

// Only the release of a left click reveals the window; presses, other
// buttons, double clicks and pointer movement do nothing.
bool is_reveal_click(const shell::TrayEvent& event);

// The tray icon's event handler.
void on_tray_event(const shell::AppHandle& app, const shell::TrayEvent& event);

}  // namespace nivo::app
