#pragma once
#include <memory>
#include <thread>

#include "runtime.h"

namespace nivo::shell {

// The real runtime: one thread running an asio io_context with steady timers.
class AsioRuntime final : public Runtime {
 public:
  AsioRuntime();
  ~AsioRuntime() override;  // stops the thread; pending tasks are dropped
  AsioRuntime(const AsioRuntime&) = delete;
  AsioRuntime& operator=(const AsioRuntime&) = delete;

  void spawn(Task task) override;
  std::shared_ptr<Sleep> sleep(Millis duration, Task then) override;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;  // shared with the runtime thread
};

}  // namespace nivo::shell
