#pragma once
// The countdown's tick period: one second. Builds configured with
// NIVO_TEST_SEAMS let end-to-end tests shorten it through NIVO_TICK_MS.
#include "shell/runtime.h"

namespace nivo::timer_v2 {

inline constexpr shell::Millis kTickPeriod{1000};

// The period to use, read from the environment once per process.
shell::Millis tick_period();

// The period that an NIVO_TICK_MS value (null when unset) selects in this
// build: a positive decimal integer with test seams, else always one second.
shell::Millis tick_period_for(const char* tick_ms);

// Whether this build honours NIVO_TICK_MS.
bool test_seams_enabled();

}  // namespace nivo::timer_v2
