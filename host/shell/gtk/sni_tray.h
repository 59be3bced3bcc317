#pragma once
// The tray icon on Linux: our own StatusNotifierItem on the D-Bus session
// bus. The countdown text travels in the XAyatanaLabel property (mirrored
// in Title); Activate, the host's primary click, is reported as a left
// release. Needs a session bus; a StatusNotifierWatcher may come later.
#include <memory>

#include "base/error.h"
#include "shell/platform/tray.h"

namespace nivo::shell::gtk {

// Main thread, after gtk_init. Fails when the item cannot be exported on
// the session bus (no bus, name refused).
Result<std::shared_ptr<Tray>> create_sni_tray(TrayOptions options);

}  // namespace nivo::shell::gtk
