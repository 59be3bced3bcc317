#include "main_thread.h"

#include <glib.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "base/log.h"

namespace nivo::shell::gtk {

namespace {

constexpr guint kCoalesceMs = 1;

std::thread::id& main_thread_id() {
  static std::thread::id id;
  return id;
}

}  // namespace

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id(); }

void require_main_thread(const char* where) {
#ifdef NIVO_DEBUG_CHECKS
  if (on_main_thread()) return;
  log_line(std::string(where) + " was called off the main thread");
  std::abort();
#else
  (void)where;
#endif
}

struct GtkMainThread::Queue {
  std::mutex mutex;
  std::deque<Task> tasks;
  bool scheduled = false;
  bool closed = false;
};

GtkMainThread::GtkMainThread() : queue_(std::make_shared<Queue>()) { main_thread_id() = std::this_thread::get_id(); }

void GtkMainThread::post(Task task) {
  std::lock_guard lock(queue_->mutex);
  if (queue_->closed) return;
  queue_->tasks.push_back(std::move(task));
  if (queue_->scheduled) return;
  queue_->scheduled = true;
  // Wake the loop a moment later rather than at once: the posts of one
  // burst (a tick's event and title) then land in one batch, and the
  // posting thread finishes before the main thread and the page start
  // competing with it for the CPU.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kCoalesceMs,
      [](gpointer data) -> gboolean {
        auto& queue = *static_cast<std::shared_ptr<Queue>*>(data);
        std::deque<Task> batch;
        {
          std::lock_guard lock(queue->mutex);
          batch.swap(queue->tasks);
          queue->scheduled = false;
        }
        for (auto& t : batch) t();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Queue>(queue_), [](gpointer data) { delete static_cast<std::shared_ptr<Queue>*>(data); });
}

void GtkMainThread::shut_down() {
  std::deque<Task> dropped;
  std::lock_guard lock(queue_->mutex);
  queue_->closed = true;
  dropped.swap(queue_->tasks);
}

}  // namespace nivo::shell::gtk
