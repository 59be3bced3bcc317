/*
 * Converts a snapshot to the page's JSON, writing the keys in the order the page reads them and
 * the status as its lower-case word.
 */
#include "snapshot.h"

namespace nivo::timer_v2 {

std::string_view status_text(TimerV2Status status) {
  switch (status) {
    case TimerV2Status::Idle: return "idle";
    case TimerV2Status::Running: return "running";
    case TimerV2Status::Paused: return "paused";
    case TimerV2Status::Completed: return "completed";
  }
  // Reached only for a value outside the four enumerators, which falls back to idle.
  return "idle";
}

Json snapshot_json(const TimerV2Snapshot& snapshot) {
  Json json = Json::object();
  json["totalMinutes"] = snapshot.total_minutes;
  json["remainingSeconds"] = snapshot.remaining_seconds;
  json["status"] = status_text(snapshot.status);
  return json;
}

}  // namespace nivo::timer_v2
