#pragma once
#include "shell/dispatch.h"

namespace nivo::app {

// Every command the page may call by name: the window and tray commands and
// the timer commands.
shell::CommandTable command_table();

}  // namespace nivo::app
