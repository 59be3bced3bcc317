#include "loop_gate.h"

#include <utility>

namespace nivo::timer_v2 {

void LoopGate::stop() {
  std::lock_guard guard(mutex_);
  stopped_ = true;
  if (sleep_) sleep_->cancel();
  sleep_.reset();
}

bool LoopGate::stopped() const {
  std::lock_guard guard(mutex_);
  return stopped_;
}

void LoopGate::arm(std::shared_ptr<shell::Sleep> sleep) {
  std::lock_guard guard(mutex_);
  if (stopped_) {
    sleep->cancel();
    return;
  }
  sleep_ = std::move(sleep);
}

std::shared_ptr<shell::Sleep> LoopGate::disarm() {
  std::lock_guard guard(mutex_);
  return std::exchange(sleep_, nullptr);
}

}  // namespace nivo::timer_v2
