#pragma once
#include "config/context.h"
#include "shell/builder.h"
#include "shell/platform/app_context.h"

namespace nivo::app {

// Registers the program with `builder` in its order: the process service,
// the timer state, the updater, the setup step, the opener, the window-close rule and
// the command table. The program's `run` and the bridge fuzzer share it.
void assemble(shell::Builder& builder);

// What the shell needs of the built-in context: names, windows, icon, the
// page's files and the permission check.
shell::AppContext shell_context(const config::Context& context);

}  // namespace nivo::app
