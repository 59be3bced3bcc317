#pragma once
// The countdown loop: sleep one tick period, count one second down under the
// mutex, release it, report the change; until the countdown completes, the
// status is no longer Running, or a command stops the loop.
#include <memory>

#include "loop_gate.h"
#include "shell/app.h"
#include "timer_v2_state.h"

namespace nivo::timer_v2 {

// Starts a loop with its own copy of `app` and its own reference to the
// record, and returns its handle at once; the first tick comes one period
// later. Called by start and resume while they hold the record's mutex.
TimerLoopHandle spawn_timer_loop(const shell::AppHandle& app, const std::shared_ptr<TimerRecord>& record);

}  // namespace nivo::timer_v2
