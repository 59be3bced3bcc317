/*
 * Picks the tick period: one second, or in NIVO_TEST_SEAMS builds a positive whole NIVO_TICK_MS,
 * read once per process.
 */
#include "tick.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace nivo::timer_v2 {

bool test_seams_enabled() {
#ifdef NIVO_TEST_SEAMS
  return true;
#else
  return false;
#endif
}

shell::Millis tick_period_for(const char* tick_ms) {
  if (!test_seams_enabled() || tick_ms == nullptr) return kTickPeriod;
  std::int64_t ms = 0;
  const char* end = tick_ms + std::strlen(tick_ms);
  const auto [stop, error] = std::from_chars(tick_ms, end, ms);
  // "20ms" leaves stop short of end, " 20" fails because from_chars skips no space, and "0" or
  // "-5" fall back.
  if (error != std::errc() || stop != end || ms <= 0) return kTickPeriod;
  return shell::Millis(ms);
}

shell::Millis tick_period() {
  static const shell::Millis period = tick_period_for(std::getenv("NIVO_TICK_MS"));
  return period;
}

}  // namespace nivo::timer_v2
