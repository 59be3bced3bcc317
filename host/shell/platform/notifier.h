#pragma once
// Desktop notifications: a short message the desktop shows outside the
// program's window, which the user may click.
#include <functional>
#include <string>

namespace nivo::shell {

struct Notification {
  std::string summary;
  std::string body;
  std::string sound;  // a sound-theme event name such as "complete"; empty: none asked for
  // Main thread, when the user clicks the notification itself. Empty: the
  // notification offers no action.
  std::function<void()> on_default_action;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Main thread. Hands the notification to the desktop and returns at once.
  // Nothing comes back: a session without a notification server loses the
  // notification and says so in one line on standard error.
  virtual void send(Notification notification) = 0;
};

}  // namespace nivo::shell
