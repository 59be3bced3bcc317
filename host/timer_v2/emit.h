#pragma once
// How every timer change reaches the page and the tray title. Neither call
// takes the record's mutex, and neither fails to its caller: a failed emit
// is one line on standard error, a missing tray or failed title is silent.
#include <string>

#include "period_end.h"
#include "shell/app.h"
#include "snapshot.h"

namespace nivo::timer_v2 {

inline constexpr const char* kUpdateEvent = "timer_v2://update";
inline constexpr const char* kCompletedEvent = "timer_v2://completed";
inline constexpr const char* kCompletedTitle = "Nivo Focus";

// "mm:ss" of the remaining time while running or paused (at least two
// minute digits, never cut: 100:00), "--:--" otherwise.
std::string tray_title(const TimerV2Snapshot& snapshot);

// Sends "timer_v2://update" with the snapshot, then writes its title.
void emit_snapshot(const shell::AppHandle& app, const TimerV2Snapshot& snapshot);

// Tells the program's period-end hook first (so it sees the window as it
// was before the page reacts), then sends "timer_v2://completed" with null
// and sets the title "Nivo Focus".
void emit_completed(const shell::AppHandle& app, const CompletedPeriod& period);

}  // namespace nivo::timer_v2
