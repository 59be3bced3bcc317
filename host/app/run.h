#pragma once

namespace nivo::app {

// Assembles the host and runs it until the application quits. Start-up
// failures end the process with status 101. The arguments are the
// program's own: `--automation` lets a WebDriver session drive the window.
void run(int argc, char** argv);

}  // namespace nivo::app
