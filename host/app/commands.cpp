/*
 * Gathers every page-callable command into one table by letting the window, timer and shortcut
 * modules register theirs in turn.
 */
#include "commands.h"

#include "shortcut/show_hide_shortcut.h"
#include "timer_v2/commands.h"
#include "window_commands.h"

namespace nivo::app {

shell::CommandTable command_table() {
  shell::CommandTable table;
  register_window_commands(table);
  timer_v2::register_timer_v2_commands(table);
  register_shortcut_commands(table);
  return table;
}

}  // namespace nivo::app
