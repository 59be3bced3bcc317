#pragma once
#include "shell/app.h"
#include "shell/window_event.h"

namespace nivo::app {

// The main window is never closed: a close request hides it instead, and
// the tray icon, the hot key or the page bring it back.
void on_window_event(const shell::AppHandle& app, shell::WindowEvent& event);

}  // namespace nivo::app
