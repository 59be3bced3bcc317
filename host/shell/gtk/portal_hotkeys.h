#pragma once
// The global hot key through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts), the one way to a global key on
// Wayland. The desktop, not the program, owns the keys: it may ask the user,
// and the user may bind other keys to our shortcut in its settings.
#include <memory>
#include <string>

#include "base/error.h"
#include "shell/platform/hotkey.h"

namespace nivo::shell::gtk {

// Main thread. Never fails itself: a session bus without the portal shows
// as a failed registration. `app_id` names the program's one shortcut
// session, the same at every start (see session_token).
Result<std::shared_ptr<GlobalShortcuts>> create_portal_global_shortcuts(const std::string& app_id,
                                                                        ShortcutHandler handler);

// The preferred trigger as the portal's shortcut format writes it ("LOGO+e").
std::string portal_trigger(const Shortcut& shortcut);

// The session token for `app_id`: the same at every start, so a desktop
// that files shortcuts under it keeps one entry, and the user's keys, for
// the program. Only letters, digits and '_' ("com.quillon.nivo-timer" gives
// "com_quillon_nivo_timer").
std::string session_token(const std::string& app_id);

}  // namespace nivo::shell::gtk
