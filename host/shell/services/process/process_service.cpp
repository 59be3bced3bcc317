/*
 * Registers restart and exit commands that answer null at once and leave the work to the main
 * thread, where nothing happens if there is no platform.
 */
#include "process_service.h"

namespace nivo::shell {

void ProcessService::register_commands(CommandTable& table) {
  table.add_sync(plugin_key("process", "restart"), [](const Invocation& call) {
    call.app.run_on_main_thread([app = call.app] {
      if (Platform* p = app.platform()) p->restart();
    });
    return Json(nullptr);
  });
  table.add_sync(plugin_key("process", "exit"), [](const Invocation& call) {
    int code = 0;
    // Without a code argument the exit code is 0.
    if (call.args.contains("code")) code = int(arg<std::int64_t>(call, "code"));
    call.app.run_on_main_thread([app = call.app, code] {
      if (Platform* p = app.platform()) p->exit(code);
    });
    return Json(nullptr);
  });
}

}  // namespace nivo::shell
