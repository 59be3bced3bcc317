#pragma once
#include "base/error.h"
#include "shell/app.h"

namespace nivo::app {

// Runs once the main window exists: the tray icon first, then the hot key.
Status setup(const shell::AppHandle& app);

}  // namespace nivo::app
