#include <gtest/gtest.h>

#include "tick.h"

namespace nivo::timer_v2 {
namespace {

TEST(TimerTickPeriod, OneSecondUnlessATestBuildIsGivenAPositiveInteger) {
  using shell::Millis;
  EXPECT_EQ(tick_period_for(nullptr), Millis(1000));
  for (const char* ignored : {"", "0", "-5", "abc", "20ms", "1.5", " 20"}) {
    SCOPED_TRACE(ignored);
    EXPECT_EQ(tick_period_for(ignored), Millis(1000));
  }
  EXPECT_EQ(tick_period_for("20"), test_seams_enabled() ? Millis(20) : Millis(1000));
}

TEST(TimerTickPeriod, TheCountdownHonoursTheSeamsExactlyWhenTheBuildAskedForThem) {
  // A test build whose countdown library missed the switch ticks once a
  // second, and every end-to-end wait for a period's end runs out.
  EXPECT_EQ(test_seams_enabled(), NIVO_CONFIGURED_WITH_TEST_SEAMS == 1);
}

}  // namespace
}  // namespace nivo::timer_v2
