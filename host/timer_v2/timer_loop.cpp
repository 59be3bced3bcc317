#include "timer_loop.h"

#include <atomic>

#include "emit.h"
#include "loop_test_seam.h"
#include "tick.h"

namespace nivo::timer_v2 {
namespace {

std::atomic<std::uint64_t> next_loop_id{1};

// The loop is owned by its pending sleep, which the application's runtime
// and the record's loop handle own: it keeps the application and the record
// only weakly, or neither could ever go away.
class TimerLoop : public std::enable_shared_from_this<TimerLoop> {
 public:
  TimerLoop(const shell::AppHandle& app, const std::shared_ptr<TimerRecord>& record, std::shared_ptr<LoopGate> gate)
      : app_(app), record_(record), gate_(std::move(gate)) {}

  // A plain sleep before every tick: the time a tick takes is never caught up.
  void sleep_then_tick(const shell::AppHandle& app) {
    gate_->arm(app.runtime().sleep(tick_period(), [self = shared_from_this()] { self->tick(); }));
  }

 private:
  void tick() {
    gate_->disarm();
    auto app = app_.lock();
    auto record = record_.lock();
    if (!app || !record || gate_->stopped()) return;
    record->lock([self = shared_from_this()](TimerV2Inner& r) { self->count_down(r); },
                 [self = shared_from_this(), app = *app] { self->report(app); });
  }

  // Under the mutex: a handful of field updates and a copy, nothing more.
  void count_down(TimerV2Inner& r) {
    counted_ = false;
    if (gate_->stopped() || r.status != TimerV2Status::Running) return;
    if (r.remaining_seconds > 0) --r.remaining_seconds;
    if (r.remaining_seconds == 0) r.status = TimerV2Status::Completed;
    copy_ = r.snapshot();
    period_ = r.period();
    counted_ = true;
  }

  // After the release. The gate makes this all-or-nothing against a stop.
  void report(const shell::AppHandle& app) {
    if (!counted_) return;
    const TimerLoopTestSeam& seam = timer_loop_test_seam();
    if (seam.after_release) seam.after_release(gate_->id());
    const bool completed = copy_.status == TimerV2Status::Completed;
    const bool live = gate_->run_if_live([&] {
      if (seam.before_emit) seam.before_emit(gate_->id());
      emit_snapshot(app, copy_);
      if (completed && !gate_->stopped()) emit_completed(app, period_);
    });
    if (live && !completed) sleep_then_tick(app);
  }

  shell::WeakAppHandle app_;
  std::weak_ptr<TimerRecord> record_;
  std::shared_ptr<LoopGate> gate_;
  // Handed from count_down to report; both run on the same thread, one tick at a time.
  TimerV2Snapshot copy_;
  CompletedPeriod period_;
  bool counted_ = false;
};

}  // namespace

TimerLoopTestSeam& timer_loop_test_seam() {
  static TimerLoopTestSeam seam;
  return seam;
}

TimerLoopHandle spawn_timer_loop(const shell::AppHandle& app, const std::shared_ptr<TimerRecord>& record) {
  auto gate = std::make_shared<LoopGate>(next_loop_id.fetch_add(1));
  std::make_shared<TimerLoop>(app, record, gate)->sleep_then_tick(app);
  return TimerLoopHandle(std::move(gate));
}

}  // namespace nivo::timer_v2
