/*
 * Carries out the timer commands on the shared record: each change runs under the record's mutex
 * through change_then_answer, and the caller's callback gets its Status only after the release.
 * Start and resume spawn the countdown loop while still holding the mutex, so the record's loop
 * handle is set in the same step as Running. Start, pause and cancel stop any current loop first,
 * so a tick already due finds its gate stopped. Each change that takes effect emits its snapshot
 * before the mutex is released.
 */
#include "timer_v2_state.h"

#include <limits>
#include <utility>

#include "emit.h"
#include "timer_loop.h"

namespace nivo::timer_v2 {
namespace {

// The largest count of minutes whose seconds still fit in 64 bits.
constexpr std::uint64_t kMaxMinutes = std::numeric_limits<std::uint64_t>::max() / 60;

// Runs `change` under the mutex, then answers `done` once it is released.
void change_then_answer(TimerRecord& record, std::function<Status(TimerV2Inner&)> change, TimerV2State::Done done) {
  // Shared because the first callback writes the result and the second, run after the release,
  // reads it.
  auto outcome = std::make_shared<Status>(Status::success());
  record.lock([outcome, change = std::move(change)](TimerV2Inner& r) { *outcome = change(r); },
              [outcome, done = std::move(done)] {
                // An empty done is allowed; the outcome is then dropped.
                if (done) done(std::move(*outcome));
              });
}

// Takes the loop out of the record and stops it; no event for it.
void stop_loop(TimerV2Inner& r) {
  // The slot is emptied before stop, so the record never keeps a handle to a stopped loop.
  if (auto handle = std::exchange(r.loop_handle, std::nullopt)) handle->stop();
}

}  // namespace

TimerV2State::TimerV2State() : record_(std::make_shared<TimerRecord>()) {}

void TimerV2State::start(shell::AppHandle app, std::uint64_t minutes, PeriodKind kind, Done done) const {
  // Refused before the mutex: a countdown in progress is not even delayed.
  if (minutes == 0) {
    if (done) done(Status::failure("timer duration must be greater than zero"));
    return;
  }
  // Above this bound minutes * 60 would overflow; kMaxMinutes * 60 still fits in 64 bits.
  if (minutes > kMaxMinutes) {
    if (done) done(Status::failure("timer duration is too large"));
    return;
  }
  change_then_answer(
      *record_,
      [app = std::move(app), minutes, kind, record = record_](TimerV2Inner& r) -> Status {
        stop_loop(r);
        r.total_minutes = minutes;
        r.kind = kind;
        r.remaining_seconds = minutes * 60;
        r.status = TimerV2Status::Running;
        emit_snapshot(app, r.snapshot());
        // Spawned under the mutex, so no other command can observe Running without the loop handle
        // in place.
        r.loop_handle = spawn_timer_loop(app, record);
        return Status::success();
      },
      std::move(done));
}

void TimerV2State::pause(shell::AppHandle app, Done done) const {
  change_then_answer(
      *record_,
      [app = std::move(app)](TimerV2Inner& r) -> Status {
        // Pausing a timer that is idle, paused or completed succeeds without an event.
        if (r.status != TimerV2Status::Running) return Status::success();
        stop_loop(r);
        r.status = TimerV2Status::Paused;
        emit_snapshot(app, r.snapshot());
        return Status::success();
      },
      std::move(done));
}

void TimerV2State::resume(shell::AppHandle app, Done done) const {
  change_then_answer(
      *record_,
      [app = std::move(app), record = record_](TimerV2Inner& r) -> Status {
        if (r.status != TimerV2Status::Paused) return Status::failure("cannot resume timer that is not paused");
        // With no seconds left, resume completes at once and sends both events instead of spawning
        // a loop.
        if (r.remaining_seconds > 0) {
          r.status = TimerV2Status::Running;
          emit_snapshot(app, r.snapshot());
          r.loop_handle = spawn_timer_loop(app, record);
        } else {
          r.status = TimerV2Status::Completed;
          emit_snapshot(app, r.snapshot());
          emit_completed(app, r.period());
        }
        return Status::success();
      },
      std::move(done));
}

void TimerV2State::cancel(shell::AppHandle app, Done done) const {
  change_then_answer(
      *record_,
      [app = std::move(app)](TimerV2Inner& r) -> Status {
        stop_loop(r);
        // Reset after the stop, so the emitted snapshot is the idle one, 0 minutes and 0 seconds.
        r = TimerV2Inner{};
        emit_snapshot(app, r.snapshot());
        return Status::success();
      },
      std::move(done));
}

void TimerV2State::snapshot(std::function<void(TimerV2Snapshot)> done) const {
  auto copy = std::make_shared<TimerV2Snapshot>();
  // done runs after the release, so it sees a consistent copy without holding the mutex.
  record_->lock([copy](TimerV2Inner& r) { *copy = r.snapshot(); }, [copy, done = std::move(done)] { done(*copy); });
}

}  // namespace nivo::timer_v2
