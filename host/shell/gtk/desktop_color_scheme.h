#pragma once
// Makes the web view's prefers-color-scheme follow the desktop's dark-style
// preference. WebKitGTK reads only GTK's own theme (its dark variant, or
// gtk-application-prefer-dark-theme); desktops now say it through the
// freedesktop Settings portal's org.freedesktop.appearance color-scheme,
// which GTK 3 never reads.

namespace nivo::shell::gtk {

// Main thread, after gtk_init and before any page loads: reads the portal
// once (waiting at most a short while, so the first page sees the answer)
// and follows its changes for the rest of the run. Where no portal answers,
// GTK's theme keeps the say.
void follow_desktop_color_scheme();

}  // namespace nivo::shell::gtk
