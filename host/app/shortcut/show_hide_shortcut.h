#pragma once
// The system-wide hot key that shows or hides the main window.
#include "base/error.h"
#include "shell/app.h"
#include "shell/platform/hotkey.h"

namespace nivo::app {

// Super + the key in the E position (⌘ + E on macOS), whatever the layout.
inline constexpr shell::Shortcut kShowHideShortcut{shell::Modifier::Super, shell::PhysicalKey::KeyE};

// One hot-key event. Acts only on a press of exactly `kShowHideShortcut`:
// a visible main window is hidden, a hidden or minimised one is revealed.
// Main thread.
void on_show_hide_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut, shell::ShortcutState state);

// Setup step: starts the global-shortcut service with the handler above,
// manages it, and binds the shortcut. The program does not start without it.
Status setup_shortcut(const shell::AppHandle& app);

}  // namespace nivo::app
