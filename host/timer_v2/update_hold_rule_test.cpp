/*
 * Checks update_may_replace against a table of previous and next payload pairs, each with the
 * answer the hold rule must give.
 */
#include "update_hold_rule.h"

#include <gtest/gtest.h>

namespace nivo::timer_v2 {
namespace {

TEST(TimerUpdateHoldRule, OnlyATickOfTheSameRunningCountdownReplacesTheOneBefore) {
  struct Case {
    const char* previous;
    const char* next;
    bool replaces;
  };
  // Only the first pair replaces: both running, same length. The others cover a status change,
  // identical completed, paused and idle pairs (equal payloads still never replace), a new length,
  // unparseable or null text on either side, and a missing totalMinutes.
  const Case cases[] = {
      {R"({"totalMinutes":60,"remainingSeconds":3599,"status":"running"})",
       R"({"totalMinutes":60,"remainingSeconds":3598,"status":"running"})", true},
      // A status change is what the page acts on.
      {R"({"totalMinutes":60,"remainingSeconds":3599,"status":"running"})",
       R"({"totalMinutes":60,"remainingSeconds":3599,"status":"paused"})", false},
      {R"({"totalMinutes":60,"remainingSeconds":1,"status":"running"})",
       R"({"totalMinutes":60,"remainingSeconds":0,"status":"completed"})", false},
      {R"({"totalMinutes":60,"remainingSeconds":0,"status":"completed"})",
       R"({"totalMinutes":60,"remainingSeconds":0,"status":"completed"})", false},
      {R"({"totalMinutes":5,"remainingSeconds":20,"status":"paused"})",
       R"({"totalMinutes":5,"remainingSeconds":20,"status":"paused"})", false},
      {R"({"totalMinutes":0,"remainingSeconds":0,"status":"idle"})",
       R"({"totalMinutes":0,"remainingSeconds":0,"status":"idle"})", false},
      // A new length makes the page look at the host afresh.
      {R"({"totalMinutes":60,"remainingSeconds":3000,"status":"running"})",
       R"({"totalMinutes":30,"remainingSeconds":1800,"status":"running"})", false},
      {"not json", R"({"totalMinutes":60,"remainingSeconds":3598,"status":"running"})", false},
      {R"({"totalMinutes":60,"remainingSeconds":3599,"status":"running"})", "null", false},
      {R"({"remainingSeconds":3599,"status":"running"})", R"({"remainingSeconds":3598,"status":"running"})", false},
  };
  // Streaming both payloads names the failing pair in the test output.
  for (const Case& c : cases)
    EXPECT_EQ(update_may_replace(c.previous, c.next), c.replaces) << c.previous << " then " << c.next;
}

}  // namespace
}  // namespace nivo::timer_v2
