#pragma once
#include <deque>
#include <mutex>
#include <thread>

#include "shell/platform/main_thread.h"

namespace nivo::shell::gtk {

// Runs tasks on the GLib main loop in the order they were posted.
class GtkMainThread final : public MainThread {
 public:
  GtkMainThread();  // call on the main thread
  void post(Task task) override;
  bool post_and_wait(Task task) override;
  bool is_current() const override { return std::this_thread::get_id() == owner_; }
  // After this, posted tasks are dropped and waiters return false.
  void shut_down();

 private:
  static int drain(void* self);
  std::thread::id owner_;
  std::mutex mutex_;
  std::deque<Task> queue_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace nivo::shell::gtk
