/*
 * Keeps listeners keyed by ids that only increase, under one mutex. emit copies them out under the
 * lock, serialises the payload once, and then calls each listener outside the lock.
 */
#include "events.h"

#include <vector>

namespace nivo::shell {

Events::ListenerId Events::add_listener(EventListener listener) {
  std::lock_guard lock(mutex_);
  const ListenerId id = next_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void Events::remove_listener(ListenerId id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

Status Events::emit(const std::string& event, const Json& payload) const {
  std::vector<EventListener> targets;
  {
    std::lock_guard lock(mutex_);
    targets.reserve(listeners_.size());
    // Delivering from a copy lets a listener add or remove listeners without deadlocking on
    // mutex_. A listener removed during this emit still receives this event.
    for (const auto& [_, l] : listeners_) targets.push_back(l);
  }
  const std::string text = payload.dump();
  Status outcome = Status::success();
  for (const auto& l : targets) {
    Status s = l(event, text);
    if (!s.ok() && outcome.ok()) outcome = std::move(s);
  }
  return outcome;
}

}  // namespace nivo::shell
