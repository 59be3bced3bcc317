#pragma once
// The countdown loop: sleep one tick period, count one second down under the
// mutex, release it, report the change; until the countdown completes, the
// status is no longer Running, or a command stops the loop.
#include <cstdint>
#include <functional>
#include <memory>

#include "loop_gate.h"
#include "shell/app.h"
#include "timer_v2_state.h"

namespace nivo::timer_v2 {

// Starts a loop with its own copy of `app` and its own reference to the
// record, and returns its handle at once; the first tick comes one period
// later. Called by start and resume while they hold the record's mutex.
TimerLoopHandle spawn_timer_loop(shell::AppHandle app, std::shared_ptr<TimerRecord> record);

// Observation points for tests; empty (and free) in the program.
struct TimerLoopHooks {
  // A tick has made its change and released the mutex but not yet emitted:
  // where a command on another thread could slip in.
  std::function<void(std::uint64_t loop_id)> after_release;
  // The loop is live and about to emit its update.
  std::function<void(std::uint64_t loop_id)> before_emit;
};
TimerLoopHooks& timer_loop_hooks();

}  // namespace nivo::timer_v2
