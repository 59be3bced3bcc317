#include "main_thread.h"

#include <glib.h>

#include <condition_variable>
#include <future>

namespace nivo::shell::gtk {

namespace {
constexpr guint kCoalesceMs = 1;
}  // namespace

GtkMainThread::GtkMainThread() : owner_(std::this_thread::get_id()) {}

void GtkMainThread::post(Task task) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  queue_.push_back(std::move(task));
  if (!scheduled_) {
    scheduled_ = true;
    // Wake the loop a moment later rather than at once: the posts of one
    // burst (a tick's event and title) then land in one batch, and the
    // posting thread finishes before the main thread and the page start
    // competing with it for the CPU.
    g_timeout_add_full(G_PRIORITY_DEFAULT, kCoalesceMs, &GtkMainThread::drain, this, nullptr);
  }
}

int GtkMainThread::drain(void* self_ptr) {
  auto* self = static_cast<GtkMainThread*>(self_ptr);
  std::deque<Task> batch;
  {
    std::lock_guard lock(self->mutex_);
    batch.swap(self->queue_);
    self->scheduled_ = false;
  }
  for (auto& t : batch) t();
  return G_SOURCE_REMOVE;
}

bool GtkMainThread::post_and_wait(Task task) {
  if (is_current()) {
    task();
    return true;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
  }
  post([task = std::move(task), done] {
    task();
    done->set_value();
  });
  // A task dropped at shut-down breaks the promise instead of hanging us.
  try {
    future.get();
    return true;
  } catch (const std::future_error&) {
    return false;
  }
}

void GtkMainThread::shut_down() {
  std::deque<Task> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(queue_);
}

}  // namespace nivo::shell::gtk
