#pragma once
// A runtime for tests: nothing runs until the test says so, and time moves
// only when the test advances it.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "runtime.h"

namespace nivo::shell {

class ManualRuntime final : public Runtime {
 public:
  void spawn(Task task) override;
  std::shared_ptr<Sleep> sleep(Millis duration, Task then) override;

  // Runs spawned tasks (and what they spawn) until none is left.
  void run_ready();
  // Moves the clock forward, firing due sleeps in time order and running
  // the tasks they spawn as it goes.
  void advance(Millis by);
  Millis now() const { return now_; }
  std::size_t pending_sleeps() const;

 private:
  struct Entry;
  Millis now_{0};
  std::uint64_t seq_ = 0;
  std::deque<Task> ready_;
  std::map<std::pair<Millis, std::uint64_t>, std::shared_ptr<Entry>> sleeps_;
};

}  // namespace nivo::shell
