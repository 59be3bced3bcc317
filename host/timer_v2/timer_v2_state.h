#pragma once
// The one countdown of the application: the timer record behind an async
// mutex, and the operations the timer commands call.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "async_mutex.h"
#include "base/error.h"
#include "loop_gate.h"
#include "period_end.h"
#include "shell/app.h"
#include "snapshot.h"

namespace nivo::timer_v2 {

// Only ever read or written while holding the record's mutex.
//   Idle:      0 minutes, 0 seconds, no loop (start-up and after cancel).
//   Running:   the loop counting this countdown down is in loop_handle.
//   Paused:    no loop; remaining_seconds frozen at the pause.
//   Completed: 0 seconds; total_minutes of the finished countdown; the
//              finished loop's handle stays until the next start or cancel.
// `kind` is what the page said it started; only the period's end reads it.
struct TimerV2Inner {
  std::uint64_t total_minutes = 0;
  std::uint64_t remaining_seconds = 0;
  std::optional<TimerLoopHandle> loop_handle;
  TimerV2Status status = TimerV2Status::Idle;
  PeriodKind kind = PeriodKind::Focus;

  TimerV2Snapshot snapshot() const { return {total_minutes, remaining_seconds, status}; }
  CompletedPeriod period() const { return {total_minutes, kind}; }
};

using TimerRecord = AsyncMutex<TimerV2Inner>;

// Managed state. Copies share the record; each loop holds its own reference.
class TimerV2State {
 public:
  using Done = std::function<void(Status)>;

  TimerV2State();

  // Each waits for the mutex, makes its change, emits under the mutex,
  // releases it and only then calls `done`.
  void start(shell::AppHandle app, std::uint64_t minutes, PeriodKind kind, Done done) const;
  void pause(shell::AppHandle app, Done done) const;
  void resume(shell::AppHandle app, Done done) const;
  void cancel(shell::AppHandle app, Done done) const;
  void snapshot(std::function<void(TimerV2Snapshot)> done) const;

  const std::shared_ptr<TimerRecord>& record() const { return record_; }

 private:
  std::shared_ptr<TimerRecord> record_;
};

}  // namespace nivo::timer_v2
