/*
 * Implements LoopGate's stop switch. Every method takes the same recursive mutex, so stop cannot
 * interleave with arm, disarm or a run_if_live body.
 */
#include "loop_gate.h"

namespace nivo::timer_v2 {

void LoopGate::stop() {
  std::lock_guard guard(mutex_);
  stopped_ = true;
  if (auto sleep = sleep_.lock()) sleep->cancel();
  sleep_.reset();
}

bool LoopGate::stopped() const {
  std::lock_guard guard(mutex_);
  return stopped_;
}

void LoopGate::arm(const std::shared_ptr<shell::Sleep>& sleep) {
  std::lock_guard guard(mutex_);
  if (stopped_) {
    sleep->cancel();
    return;
  }
  sleep_ = sleep;
}

void LoopGate::disarm() {
  std::lock_guard guard(mutex_);
  sleep_.reset();
}

}  // namespace nivo::timer_v2
