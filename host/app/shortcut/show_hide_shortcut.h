#pragma once
// The system-wide hot key that shows or hides the main window.
#include <string>

#include "base/error.h"
#include "shell/app.h"
#include "shell/platform/hotkey.h"

namespace nivo::app {

// Super + the key in the E position (⌘ + E on macOS), whatever the layout.
inline constexpr shell::Shortcut kShowHideShortcut{shell::Modifier::Super, shell::PhysicalKey::KeyE};

// How the desktop's shortcut settings list it; the id keeps the user's own
// choice of keys from run to run.
inline const shell::ShortcutName kShowHideName{"show-hide", "Show/Hide"};

// One hot-key event. Acts only on a press of exactly `kShowHideShortcut`:
// a visible main window is hidden, a hidden or minimised one is revealed.
// Main thread.
void on_show_hide_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut, shell::ShortcutState state);

// What a user reads when the program runs without its hot key, `why` being
// the system's reason: the reason and the ways to the window that remain.
// The same words go to standard error and, under this summary, to the
// desktop's notifications.
std::string missing_hot_key_text(const std::string& why);
inline constexpr const char* kNoHotKeySummary = "No global hot key";

// Setup step: starts the global-shortcut service with the handler above,
// manages it, and asks for the shortcut. Where the system gives no hot key
// (no portal, a refusal, the keys held by another program) the program
// runs without one and says so once; only a missing back end fails.
Status setup_shortcut(const shell::AppHandle& app);

}  // namespace nivo::app
