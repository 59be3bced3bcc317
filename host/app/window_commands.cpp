/*
 * Registers three page commands that answer synchronously. greet builds its reply from the name
 * argument, set_tray_title passes its text to the managed AppTray and replies null, and
 * show_window reveals the main window and replies null.
 */
#include "window_commands.h"

#include "tray/app_tray.h"
#include "window/main_window.h"

namespace nivo::app {

void register_window_commands(shell::CommandTable& table) {
  table.add_sync("greet", [](const shell::Invocation& call) -> Json {
    return "Hello, " + shell::arg<std::string>(call, "name") + "! You've been greeted from the host side.";
  });

  table.add_sync("set_tray_title", [](const shell::Invocation& call) -> Json {
    auto tray = shell::managed<AppTray>(call, "tray");
    tray->set_title(shell::arg<std::string>(call, "title"));
    return nullptr;
  });

  table.add_sync("show_window", [](const shell::Invocation& call) -> Json {
    reveal_main_window(call.app);
    return nullptr;
  });
}

}  // namespace nivo::app
