#pragma once
// The global hot key through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts), the one way to a global key on
// Wayland. The desktop, not the program, owns the keys: it may ask the user,
// and the user may bind other keys to our shortcut in its settings.
#include <memory>

#include "base/error.h"
#include "shell/platform/hotkey.h"

namespace nivo::shell::gtk {

// Main thread. Never fails itself: a session bus without the portal shows
// as a failed registration.
Result<std::shared_ptr<GlobalShortcuts>> create_portal_global_shortcuts(ShortcutHandler handler);

// The preferred trigger as the portal's shortcut format writes it ("LOGO+e").
std::string portal_trigger(const Shortcut& shortcut);

}  // namespace nivo::shell::gtk
