#pragma once
// What the page sees of the timer: a value copy of the visible fields and
// its JSON form.
#include <cstdint>
#include <string_view>

#include "base/json.h"

namespace nivo::timer_v2 {

enum class TimerV2Status : std::uint8_t { Idle, Running, Paused, Completed };

// "idle", "running", "paused" or "completed".
std::string_view status_text(TimerV2Status status);

struct TimerV2Snapshot {
  std::uint64_t total_minutes = 0;
  std::uint64_t remaining_seconds = 0;
  TimerV2Status status = TimerV2Status::Idle;

  bool operator==(const TimerV2Snapshot&) const = default;
};

// {"totalMinutes":…,"remainingSeconds":…,"status":"…"}: the page reads the
// keys in this order, so the object keeps it.
Json snapshot_json(const TimerV2Snapshot& snapshot);

}  // namespace nivo::timer_v2
