#include "emit.h"

#include <cinttypes>
#include <cstdio>

#include "app/tray/app_tray.h"

namespace nivo::timer_v2 {
namespace {

void report_failure(const char* prefix, const Error& error) {
  // One write, so lines from concurrent emits do not interleave.
  const std::string line = prefix + error + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void set_title(const shell::AppHandle& app, const std::string& title) {
  if (auto tray = app.try_state<nivo::app::AppTray>()) (void)tray->set_title(title);
}

}  // namespace

std::string tray_title(const TimerV2Snapshot& snapshot) {
  if (snapshot.status != TimerV2Status::Running && snapshot.status != TimerV2Status::Paused) return "--:--";
  char text[48];
  std::snprintf(text, sizeof text, "%02" PRIu64 ":%02" PRIu64, snapshot.remaining_seconds / 60,
                snapshot.remaining_seconds % 60);
  return text;
}

void emit_snapshot(const shell::AppHandle& app, const TimerV2Snapshot& snapshot) {
  if (Status failed = app.emit(kUpdateEvent, snapshot_json(snapshot)))
    report_failure("failed to emit timer_v2 event: ", *failed);
  set_title(app, tray_title(snapshot));
}

void emit_completed(const shell::AppHandle& app) {
  if (Status failed = app.emit(kCompletedEvent, nullptr))
    report_failure("failed to emit timer_v2 completed event: ", *failed);
  set_title(app, kCompletedTitle);
}

}  // namespace nivo::timer_v2
