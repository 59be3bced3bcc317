#pragma once
// One program per user session. The first launch keeps the application id
// for as long as it runs; a later one hands its wish (show the window, or
// quit) to it and ends without building a window of its own.
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/platform/session_instance.h"

namespace nivo::app {

struct LaunchArguments {
  bool automation = false;  // --automation: WebDriver drives this process; it stays on its own
  bool quit = false;        // --quit: ask the running instance to quit
};

// The program's own arguments, without the program name; others are left
// to whoever reads them.
LaunchArguments parse_launch_arguments(const std::vector<std::string>& args);

struct LaunchOutcome {
  bool run_here = true;
  int exit_code = 0;     // when not run here
  std::string log_line;  // one line for standard error; empty for none
};

// Meets the session before anything is built: claims the application id
// (requests then go to `handler`) or hands over to the instance holding it.
// Main thread.
LaunchOutcome claim_or_hand_over(shell::SessionInstance& session, const LaunchArguments& launch,
                                 shell::InstanceHandler handler);

// The running instance's answer to a later launch: Activate reveals the
// main window as a tray click does, Quit ends the program the orderly way.
void on_instance_request(const shell::AppHandle& app, shell::InstanceRequest request);

}  // namespace nivo::app
