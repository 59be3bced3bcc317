#pragma once
// An async mutex around one value, for a callback-based runtime.
//
// `lock(critical, after)` runs `critical` with the value once it is this
// caller's turn, releases the mutex, then runs `after`. A caller that finds
// the mutex held never blocks its thread: its pair is queued and run later by
// the thread that holds the mutex, when it gets there. Critical sections run
// straight through (nothing in them waits for anything), so a holder never
// suspends while holding it.
//
// Waiters are served strictly in arrival order. The timer commands rely on
// that: the dispatcher starts command tasks in the order the page sent them,
// so a `get_timer_v2_state` sent after a `start_timer_v2` reaches the mutex
// after it and is answered with the state that start left.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace nivo::timer_v2 {

template <class T>
class AsyncMutex {
 public:
  using Critical = std::function<void(T&)>;
  using After = std::function<void()>;

  template <class... Args>
  explicit AsyncMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // `critical` must not throw: a section that throws would leave the mutex held.
  void lock(Critical critical, After after = {}) {
    Waiter w{std::move(critical), std::move(after)};
    {
      std::lock_guard guard(queue_mutex_);
      if (held_) {
        waiters_.push_back(std::move(w));
        return;
      }
      held_ = true;
    }
    for (;;) {
      w.critical(value_);
      std::optional<Waiter> next;
      {
        // Hand the mutex straight to the oldest waiter, so nobody arriving
        // later can overtake it while `after` runs.
        std::lock_guard guard(queue_mutex_);
        if (waiters_.empty()) {
          held_ = false;
        } else {
          next.emplace(std::move(waiters_.front()));
          waiters_.pop_front();
        }
      }
      if (w.after) w.after();
      if (!next) return;
      w = std::move(*next);
    }
  }

 private:
  struct Waiter {
    Critical critical;
    After after;
  };

  std::mutex queue_mutex_;  // guards held_ and waiters_, never the value
  bool held_ = false;
  std::deque<Waiter> waiters_;
  T value_;
};

}  // namespace nivo::timer_v2
