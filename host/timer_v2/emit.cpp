/*
 * Sends timer changes to the page and the tray. emit_snapshot sends the update event with the
 * snapshot JSON, then sets the title from tray_title. emit_completed calls the PeriodEnd hook,
 * sends the completed event and sets the completed title. Failed emits are logged, and a missing
 * tray or hook is skipped.
 */
#include "emit.h"

#include <cinttypes>
#include <cstdio>

#include "base/log.h"
#include "tray_title.h"

namespace nivo::timer_v2 {
namespace {

void set_title(const shell::AppHandle& app, const std::string& title) {
  if (auto tray = app.try_state<TrayTitle>(); tray && tray->set) tray->set(title);
}

}  // namespace

std::string tray_title(const TimerV2Snapshot& snapshot) {
  if (snapshot.status != TimerV2Status::Running && snapshot.status != TimerV2Status::Paused) return "--:--";
  char text[48];
  // Minutes are padded to at least two digits and never cut, so 6000 s gives 100:00.
  std::snprintf(text, sizeof text, "%02" PRIu64 ":%02" PRIu64, snapshot.remaining_seconds / 60,
                snapshot.remaining_seconds % 60);
  return text;
}

void emit_snapshot(const shell::AppHandle& app, const TimerV2Snapshot& snapshot) {
  if (Status emitted = app.emit(kUpdateEvent, snapshot_json(snapshot)); !emitted.ok())
    log_line("failed to emit timer_v2 event: " + emitted.error());
  set_title(app, tray_title(snapshot));
}

void emit_completed(const shell::AppHandle& app, const CompletedPeriod& period) {
  if (auto hook = app.try_state<PeriodEnd>(); hook && hook->notify) hook->notify(period);
  if (Status emitted = app.emit(kCompletedEvent, nullptr); !emitted.ok())
    log_line("failed to emit timer_v2 completed event: " + emitted.error());
  set_title(app, kCompletedTitle);
}

}  // namespace nivo::timer_v2
