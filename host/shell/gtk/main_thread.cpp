#include "main_thread.h"

#include <glib.h>

namespace nivo::shell::gtk {

struct GtkMainThread::Queue {
  std::mutex mutex;
  std::deque<Task> tasks;
  bool scheduled = false;
  bool closed = false;
};

GtkMainThread::GtkMainThread() : queue_(std::make_shared<Queue>()) { claim_main_thread(); }

void GtkMainThread::post(Task task) {
  std::lock_guard lock(queue_->mutex);
  if (queue_->closed) return;
  queue_->tasks.push_back(std::move(task));
  if (queue_->scheduled) return;
  queue_->scheduled = true;
  // One wake-up per batch: the loop takes the whole queue when it runs, and
  // it wakes later than the posting thread needs to finish a burst (a tick's
  // event and title), so a burst lands in one batch. (A timeout of even 1 ms
  // woke the loop twice: once to learn of the source, once when it was due.)
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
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
