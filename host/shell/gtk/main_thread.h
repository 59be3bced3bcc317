#pragma once
#include <deque>
#include <memory>
#include <mutex>

#include "shell/platform/main_thread.h"

namespace nivo::shell::gtk {

// Runs tasks on the GLib main loop in the order they were posted.
class GtkMainThread final : public MainThread {
 public:
  GtkMainThread();  // on the main thread, which it claims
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
