#pragma once
// The stop switch shared by one countdown loop and its handle.
//
// A command stops a loop while holding the timer mutex, but the loop emits
// after releasing it, so the mutex alone cannot keep a stopped loop quiet:
// it may already hold a copied snapshot. Stopping and the loop's
// check-then-emit therefore exclude each other here. Once `stop` has
// returned, the loop changes nothing and sends nothing more, on whatever
// thread it runs, and an emit that began before the stop has finished before
// the stopping command sends its own event.
#include <cstdint>
#include <memory>
#include <mutex>

#include "shell/runtime.h"

namespace nivo::timer_v2 {

class LoopGate {
 public:
  explicit LoopGate(std::uint64_t id) : id_(id) {}

  std::uint64_t id() const { return id_; }

  // Idempotent; cancels the pending sleep, if any.
  void stop();
  bool stopped() const;

  // Notes the loop's pending sleep so `stop` can cancel it; cancels it at
  // once if the loop was stopped meanwhile. Only weakly: the runtime owns
  // the sleep, the sleep's task owns the loop and the loop owns this gate,
  // so a strong hold here would make a cycle that outlives the runtime.
  void arm(const std::shared_ptr<shell::Sleep>& sleep);
  // Forgets the sleep that has just fired.
  void disarm();

  // Runs `f` unless stopped, holding `stop` off until it returns. Returns
  // whether it ran. Recursive so that a listener that stops the loop from
  // inside `f` on the same thread does not deadlock.
  template <class F>
  bool run_if_live(F&& f) {
    std::lock_guard guard(mutex_);
    if (stopped_) return false;
    f();
    return true;
  }

 private:
  const std::uint64_t id_;
  mutable std::recursive_mutex mutex_;
  bool stopped_ = false;
  std::weak_ptr<shell::Sleep> sleep_;
};

// What the timer record keeps of a running loop: the only way to stop it.
// Stopping a loop that has already ended does nothing.
class TimerLoopHandle {
 public:
  explicit TimerLoopHandle(std::shared_ptr<LoopGate> gate) : gate_(std::move(gate)) {}
  void stop() const { gate_->stop(); }
  std::uint64_t id() const { return gate_->id(); }

 private:
  std::shared_ptr<LoopGate> gate_;
};

}  // namespace nivo::timer_v2
