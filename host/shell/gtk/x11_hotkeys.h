#pragma once
// The global hot key on Linux: a passive key grab on the X11 root window.
// Wayland offers no such grab, so the service refuses to start there.
#include <memory>

#include "base/error.h"
#include "shell/platform/hotkey.h"

namespace nivo::shell::gtk {

// Main thread, after gtk_init. Fails when the GDK display is not X11.
Result<std::shared_ptr<GlobalShortcuts>> create_x11_global_shortcuts(ShortcutHandler handler);

}  // namespace nivo::shell::gtk
