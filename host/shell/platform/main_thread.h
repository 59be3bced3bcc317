#pragma once
#include "../runtime.h"

namespace nivo::shell {

// The thread that runs the window system's loop. Window and tray changes
// happen only there.
class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual void post(Task task) = 0;
  // Runs `task` on the main thread and returns once it has run (at once
  // when called on the main thread). Returns false if the loop has ended.
  virtual bool post_and_wait(Task task) = 0;
  virtual bool is_current() const = 0;
};

}  // namespace nivo::shell
