#pragma once
#include "shell/dispatch.h"

namespace nivo::app {

// Adds the page's synchronous commands `greet`, `set_tray_title` and
// `show_window`.
void register_window_commands(shell::CommandTable& table);

}  // namespace nivo::app
