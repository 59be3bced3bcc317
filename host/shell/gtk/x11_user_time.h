#pragma once
// Window managers with focus-stealing prevention only raise a window whose
// activation is newer than the user's last interaction elsewhere. Our hot
// key and tray clicks never reach GTK as events, so GTK's idea of "the
// user's last action" stays stale and gtk_window_present() may be refused.
#include <cstdint>

namespace nivo::shell::gtk {

// Records a user action at X server time `time` (0: now, asked from the
// server) on every toplevel, so the next present() carries it. Does
// nothing off X11. Main thread.
void note_user_action(std::uint32_t time);

}  // namespace nivo::shell::gtk
