#pragma once
// Where the desktop's portals (org.freedesktop.portal.*) answer on the session bus.

namespace nivo::shell::gtk {

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

}  // namespace nivo::shell::gtk
