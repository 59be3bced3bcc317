#pragma once
// The global hot key on X11: a passive key grab on the root window.
// Wayland offers no such grab; there the desktop portal binds the key.
#include <memory>

#include "base/error.h"
#include "shell/platform/hotkey.h"

namespace nivo::shell::gtk {

// Whether GTK has opened an X display (rather than a Wayland one).
bool running_on_x11();

// Main thread, after gtk_init. Fails when the GDK display is not X11.
Result<std::shared_ptr<GlobalShortcuts>> create_x11_global_shortcuts(ShortcutHandler handler);

}  // namespace nivo::shell::gtk
