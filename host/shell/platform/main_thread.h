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

// The window systems we run on each have one such thread per process (GTK's
// default main context, AppKit's main thread), so a back end claims it once,
// when it makes its MainThread, and its code checks against it.
void claim_main_thread();
bool on_main_thread();

// Stops the program when `on_it` is false, naming `where`, in builds with
// checks on (debug and test builds); free otherwise. A main-thread-only call
// made elsewhere is a race that may not show for months, so it ends the
// test run at once.
void check_main_thread(bool on_it, const char* where);
inline void require_main_thread(const char* where) { check_main_thread(on_main_thread(), where); }

}  // namespace nivo::shell
