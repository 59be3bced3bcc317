#pragma once
#include "shell/app.h"

namespace nivo::app {

// The label of the program's only window.
inline constexpr const char* kMainWindow = "main";

// Brings "main" to the front: un-minimise, show, focus. Each step is posted
// to the main thread on its own and looks the window up again, so a step
// that fails (or a window that is gone) never stops the next one. Any thread.
void reveal_main_window(const shell::AppHandle& app);

}  // namespace nivo::app
