#pragma once
// Compositors that prevent focus stealing raise a Wayland window only for a
// request that carries an activation token (xdg-activation) from the
// user's own action. Our tray click and hot key reach us over D-Bus, not as
// input to our window, so the token comes with them and GDK must be given
// it before the window is presented.
#include <string>

namespace nivo::shell::gtk {

// Main thread. The next gtk_window_present() activates with `token`.
// Does nothing off Wayland or for an empty token.
void note_activation_token(const std::string& token);

}  // namespace nivo::shell::gtk
