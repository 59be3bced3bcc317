#pragma once
#include "base/task.h"

namespace nivo::shell {

// The thread that runs the window system's loop. Window, tray and web-view
// changes happen only there.
class MainThread {
 public:
  virtual ~MainThread() = default;

  // The one way onto the main thread: runs `task` at once when called
  // there, otherwise queues it behind the tasks queued before it. Tasks
  // queued after the loop has ended are dropped.
  void run(Task task) {
    if (is_current()) task();
    else post(std::move(task));
  }

  virtual bool is_current() const = 0;

 protected:
  virtual void post(Task task) = 0;
};

}  // namespace nivo::shell
