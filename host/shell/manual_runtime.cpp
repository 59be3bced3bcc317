/*
 * Queues spawned tasks in ready_ and keeps sleeps in a map keyed by due time and a sequence
 * number, so sleeps due at the same time fire in the order sleep was called. advance fires due
 * sleeps one by one, draining ready tasks after each.
 */
#include "manual_runtime.h"

namespace nivo::shell {

struct ManualRuntime::Entry final : Sleep {
  Task then;
  bool cancelled = false;
  // Cancelling only marks the entry; it stays in the map until advance passes its time, and
  // pending_sleeps skips it.
  void cancel() override { cancelled = true; }
};

void ManualRuntime::spawn(Task task) { ready_.push_back(std::move(task)); }

std::shared_ptr<Sleep> ManualRuntime::sleep(Millis duration, Task then) {
  auto e = std::make_shared<Entry>();
  e->then = std::move(then);
  sleeps_.emplace(std::make_pair(now_ + duration, seq_++), e);
  return e;
}

void ManualRuntime::run_ready() {
  while (!ready_.empty()) {
    Task t = std::move(ready_.front());
    ready_.pop_front();
    t();
  }
}

void ManualRuntime::advance(Millis by) {
  const Millis target = now_ + by;
  run_ready();
  while (!sleeps_.empty() && sleeps_.begin()->first.first <= target) {
    auto node = sleeps_.extract(sleeps_.begin());
    now_ = node.key().first;
    if (!node.mapped()->cancelled) node.mapped()->then();
    run_ready();
  }
  now_ = target;
}

std::size_t ManualRuntime::pending_sleeps() const {
  std::size_t n = 0;
  for (const auto& [_, e] : sleeps_) n += e->cancelled ? 0 : 1;
  return n;
}

}  // namespace nivo::shell
