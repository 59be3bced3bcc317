// Snapshot JSON and tray title texts.
#include <gtest/gtest.h>

#include "emit.h"
#include "snapshot.h"

namespace nivo::timer_v2 {
namespace {

// Each snapshot dumps as compact JSON with keys totalMinutes, remainingSeconds and status in that
// order, including values near the 64-bit top.
TEST(TimerSnapshotJson, CompactWithKeysInOrder) {
  struct Case {
    TimerV2Snapshot snapshot;
    const char* json;
  };
  const Case cases[] = {
      {{0, 0, TimerV2Status::Idle}, R"({"totalMinutes":0,"remainingSeconds":0,"status":"idle"})"},
      {{30, 1800, TimerV2Status::Running}, R"({"totalMinutes":30,"remainingSeconds":1800,"status":"running"})"},
      {{5, 17, TimerV2Status::Paused}, R"({"totalMinutes":5,"remainingSeconds":17,"status":"paused"})"},
      {{60, 0, TimerV2Status::Completed}, R"({"totalMinutes":60,"remainingSeconds":0,"status":"completed"})"},
      {{307445734561825860ULL, 18446744073709551600ULL, TimerV2Status::Running},
       R"({"totalMinutes":307445734561825860,"remainingSeconds":18446744073709551600,"status":"running"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(snapshot_json(c.snapshot).dump(), c.json);
}

// Running and paused show mm:ss of the remainder, while idle and completed show dashes whatever
// the remainder. The largest 64-bit remainder gives 307445734561825860 minutes and 15 seconds.
TEST(TimerTrayTitle, MinutesAndSecondsWhileCountingDashesOtherwise) {
  struct Case {
    std::uint64_t remaining;
    TimerV2Status status;
    const char* title;
  };
  const Case cases[] = {
      {1500, TimerV2Status::Running, "25:00"},
      {299, TimerV2Status::Running, "04:59"},
      {59, TimerV2Status::Paused, "00:59"},
      {6000, TimerV2Status::Running, "100:00"},
      {0, TimerV2Status::Paused, "00:00"},
      {18446744073709551615ULL, TimerV2Status::Paused, "307445734561825860:15"},
      {0, TimerV2Status::Idle, "--:--"},
      {0, TimerV2Status::Completed, "--:--"},
      {90, TimerV2Status::Completed, "--:--"},
  };
  // Total minutes play no part in the title, so every case passes 1.
  for (const Case& c : cases) EXPECT_EQ(tray_title({1, c.remaining, c.status}), c.title);
}

}  // namespace
}  // namespace nivo::timer_v2
