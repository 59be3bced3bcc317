/*
 * Decides at launch whether this process runs or defers to the one holding the application id, and
 * how that holder answers later launches. parse_launch_arguments sets the flags only on exact
 * matches. claim_or_hand_over then does one of four things: it sends Quit, skips the check for
 * automation, claims the id, or sends Activate to the holder. If that send fails, it retries the
 * claim once. on_instance_request is the holder's side: it reveals the main window or exits with
 * zero.
 */
#include "single_instance.h"

#include "app/window/main_window.h"
#include "config/identity.h"

namespace nivo::app {

LaunchArguments parse_launch_arguments(const std::vector<std::string>& args) {
  LaunchArguments launch;
  for (const std::string& arg : args) {
    if (arg == "--automation") launch.automation = true;
    else if (arg == "--quit") launch.quit = true;
  }
  return launch;
}

LaunchOutcome claim_or_hand_over(shell::SessionInstance& session, const LaunchArguments& launch,
                                 shell::InstanceHandler handler) {
  const std::string id = config::kIdentifier;
  if (launch.quit) {
    if (Status sent = session.send(id, shell::InstanceRequest::Quit); !sent.ok())
      return {false, 1, "nivo-timer is not running, nothing to quit (" + sent.error() + ")"};
    return {false, 0, ""};
  }
  // Tests start many programs side by side, each with its own driver.
  if (launch.automation) return {};

  auto claimed = session.claim(id, handler);
  // A failed claim does not stop the launch; it runs here and logs why.
  if (!claimed.ok()) return {true, 0, "running without the one-instance check: " + claimed.error()};
  if (claimed.value()) return {};
  Status sent = session.send(id, shell::InstanceRequest::Activate);
  if (sent.ok()) return {false, 0, ""};
  // The holder ended between the two calls: this launch takes its place.
  auto again = session.claim(id, std::move(handler));
  if (again.ok() && again.value()) return {};
  return {false, 1, "nivo-timer is already running but does not answer: " + sent.error()};
}

void on_instance_request(const shell::AppHandle& app, shell::InstanceRequest request) {
  switch (request) {
    case shell::InstanceRequest::Activate: reveal_main_window(app); break;
    case shell::InstanceRequest::Quit:
      if (shell::Platform* platform = app.platform()) platform->exit(0);
      break;
  }
}

}  // namespace nivo::app
