#pragma once
#include <deque>
#include <memory>
#include <mutex>

#include "shell/platform/main_thread.h"

namespace nivo::shell::gtk {

// Whether the caller runs on the thread that created the back end's main
// thread, the one running GTK.
bool on_main_thread();

// Stops the program when a main-thread-only method is called from another
// thread, in builds with checks on (debug and test builds); free otherwise.
void require_main_thread(const char* where);

// Runs tasks on the GLib main loop in the order they were posted.
class GtkMainThread final : public MainThread {
 public:
  GtkMainThread();  // on the main thread
  bool is_current() const override { return on_main_thread(); }
  // After this, queued and later tasks are dropped.
  void shut_down();

 protected:
  void post(Task task) override;

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;  // shared with a pending wake-up
};

}  // namespace nivo::shell::gtk
