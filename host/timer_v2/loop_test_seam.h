#pragma once
// A test seam, not part of the engine: two observation points in the
// countdown loop that threaded tests use to let a command slip in at the
// worst moment. Nothing in the program sets them; unset, each costs the
// loop one check of an empty function per tick.
#include <cstdint>
#include <functional>

namespace nivo::timer_v2 {

struct TimerLoopTestSeam {
  // A tick has made its change and released the mutex but not yet emitted:
  // where a command on another thread could slip in.
  std::function<void(std::uint64_t loop_id)> after_release;
  // The loop is live and about to emit its update.
  std::function<void(std::uint64_t loop_id)> before_emit;
};

// Set by a test before it starts any loop, and cleared after the last one has ended.
TimerLoopTestSeam& timer_loop_test_seam();

}  // namespace nivo::timer_v2
