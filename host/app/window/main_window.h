#pragma once
// The program's one window: how it comes to the front, how the hot key
// hides it, and why it is never closed.
#include "shell/app.h"
#include "shell/platform/window_event.h"

namespace nivo::app {

// Brings the main window to the front: un-minimise, show, focus. Each step
// is a main-thread task of its own that looks the window up again, so a
// step that fails (or a window that is gone) never stops the next one.
// Any thread.
void reveal_main_window(const shell::AppHandle& app);

// Hides the main window, if there is one. Any thread.
void hide_main_window(const shell::AppHandle& app);

// Hides a visible main window; reveals a hidden or minimised one, and one
// whose state cannot be read. Main thread.
void toggle_main_window(const shell::AppHandle& app);

// The window-event handler: the main window is never closed. A close
// request hides it instead; the tray icon, the hot key or the page bring
// it back.
void on_window_event(const shell::AppHandle& app, shell::WindowEvent& event);

}  // namespace nivo::app
