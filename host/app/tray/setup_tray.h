#pragma once
#include "shell/app.h"
#include "shell/error.h"

namespace nivo::app {

// Setup step: builds the tray icon and manages it as `AppTray`.
Status setup_tray(const shell::AppHandle& app);

}  // namespace nivo::app
