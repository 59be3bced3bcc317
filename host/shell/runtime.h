#pragma once
// The async runtime: where timer commands and the countdown loop run.
// All timing in the host goes through `Runtime::sleep`, so tests can drive
// it with `ManualRuntime` and never wait for a real clock.
#include <chrono>
#include <memory>

#include "base/task.h"

namespace nivo::shell {

using Millis = std::chrono::milliseconds;

// A pending sleep. Cancelling one that already fired does nothing.
class Sleep {
 public:
  virtual ~Sleep() = default;
  virtual void cancel() = 0;
};

class Runtime {
 public:
  virtual ~Runtime() = default;
  // Runs `task` on the runtime. Tasks spawned from one thread run in the
  // order they were spawned.
  virtual void spawn(Task task) = 0;
  // Runs `then` on the runtime once `duration` has passed, unless cancelled.
  virtual std::shared_ptr<Sleep> sleep(Millis duration, Task then) = 0;
};

}  // namespace nivo::shell
