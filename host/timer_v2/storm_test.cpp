// Seeded random storms of commands and clock moves, checked step by step
// against a model of the countdown; stopped loops must stay silent.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>

#include "emit.h"
#include "loop_test_seam.h"
#include "tick.h"
#include "timer_loop.h"
#include "timer_test_harness.h"

namespace nivo::timer_v2::testing {
namespace {

enum class Op { Start, Pause, Resume, Cancel, Get, Advance };

// What the page should see, computed independently of the engine.
struct Model {
  TimerV2Snapshot s;
  bool loop_live = false;
  shell::Millis next_tick{0};
  std::vector<Event> events;
  std::vector<std::string> titles;

  void report(const TimerV2Snapshot& snap) {
    events.push_back(update(snap.total_minutes, snap.remaining_seconds, std::string(status_text(snap.status))));
    titles.push_back(tray_title(snap));
  }
  void report_completed() {
    events.push_back(completed());
    titles.emplace_back("Nivo Focus");
  }
  // Applies a command at time `now`; returns false for the resume refusal.
  // `stops_loop` tells whether the command took a loop out of the record.
  bool apply(Op op, std::uint64_t minutes, shell::Millis now, bool* stops_loop = nullptr) {
    bool stops = false;
    bool ok = true;
    switch (op) {
      case Op::Start:
        stops = true;
        s = {minutes, minutes * 60, TimerV2Status::Running};
        report(s);
        loop_live = true;
        next_tick = now + tick_period();
        break;
      case Op::Pause:
        if (s.status == TimerV2Status::Running) {
          stops = true;
          loop_live = false;
          s.status = TimerV2Status::Paused;
          report(s);
        }
        break;
      case Op::Resume:
        if (s.status != TimerV2Status::Paused) {
          ok = false;
        } else if (s.remaining_seconds > 0) {
          s.status = TimerV2Status::Running;
          report(s);
          loop_live = true;
          next_tick = now + tick_period();
        } else {
          s.status = TimerV2Status::Completed;
          report(s);
          report_completed();
        }
        break;
      case Op::Cancel:
        stops = true;
        loop_live = false;
        s = {};
        report(s);
        break;
      default: break;
    }
    if (stops_loop) *stops_loop = stops;
    return ok;
  }
};

// Inspects the record around each command to learn which loop it stopped,
// and tags each event with the loop that sent it, if any.
class StormRun {
 public:
  explicit StormRun(unsigned seed) : rng_(seed) {
    timer_loop_test_seam().before_emit = [this](std::uint64_t id) { emitter_ = id; };
    timer_loop_test_seam().after_release = [this](std::uint64_t) { inject(); };
    h_.core->events.add_listener([this](const std::string& name, const std::string& payload) {
      if (emitter_ != 0) {
        EXPECT_EQ(stopped_.count(emitter_), 0u) << "loop " << emitter_ << " sent " << name << " after its stop";
        if (name == kCompletedEvent || payload.find("\"completed\"") == std::string::npos) emitter_ = 0;
      }
      return Status::success();
    });
  }
  ~StormRun() { timer_loop_test_seam() = {}; }

  void step() {
    const Op op = pick_op();
    if (op == Op::Advance) {
      advance(pick_advance());
    } else if (op == Op::Get) {
      const Reply r = h_.call("get_timer_v2_state");
      EXPECT_EQ(r.value, snapshot_json(model_.s));
    } else {
      const std::uint64_t minutes = 1 + rng_() % 2;
      const auto before = loop_id();
      bool ok = model_.apply(op, minutes, h_.runtime->now());
      const Reply r = h_.call(command_name(op), op == Op::Start ? minutes_arg(minutes) : Json::object());
      note_stop(before);
      EXPECT_EQ(r.ok, ok) << command_name(op);
    }
    check();
  }

 private:
  Op pick_op() {
    const unsigned roll = rng_() % 100;
    if (roll < 12) return Op::Start;
    if (roll < 24) return Op::Pause;
    if (roll < 36) return Op::Resume;
    if (roll < 44) return Op::Cancel;
    if (roll < 50) return Op::Get;
    return Op::Advance;
  }
  shell::Millis pick_advance() {
    static const int choices[] = {0, 1, 250, 999, 1000, 1000, 1001, 1500, 2000, 3500, 30000, 125000};
    return shell::Millis(choices[rng_() % std::size(choices)]);
  }
  static std::string command_name(Op op) {
    switch (op) {
      case Op::Start: return "start_timer_v2";
      case Op::Pause: return "pause_timer_v2";
      case Op::Resume: return "resume_timer_v2";
      case Op::Cancel: return "cancel_timer_v2";
      default: return "get_timer_v2_state";
    }
  }

  // The model walks the due ticks first and plans, for each, whether a
  // command slips in between the tick's release and its emit.
  void advance(shell::Millis by) {
    const shell::Millis target = h_.runtime->now() + by;
    while (model_.loop_live && model_.next_tick <= target) {
      const shell::Millis at = model_.next_tick;
      TimerV2Snapshot& s = model_.s;
      if (s.remaining_seconds > 0) --s.remaining_seconds;
      if (s.remaining_seconds == 0) s.status = TimerV2Status::Completed;
      const TimerV2Snapshot copy = s;
      std::optional<Op> slipped;
      if (rng_() % 8 == 0) slipped = static_cast<Op>(rng_() % 4);
      planned_.push_back(slipped);
      bool stopped = false;
      if (slipped) model_.apply(*slipped, 1, at, &stopped);
      if (!stopped) {
        model_.report(copy);
        if (copy.status == TimerV2Status::Completed) {
          model_.report_completed();
          model_.loop_live = false;
        } else {
          model_.next_tick = at + tick_period();
        }
      }
    }
    h_.runtime->advance(by);
    EXPECT_TRUE(planned_.empty()) << planned_.size() << " planned ticks never happened";
    planned_.clear();
  }

  // Runs inside a tick, after its release: the mutex is free, so the
  // command runs at once, as it would on another thread.
  void inject() {
    if (planned_.empty()) {
      ADD_FAILURE() << "a tick the model did not expect";
      return;
    }
    const std::optional<Op> op = planned_.front();
    planned_.pop_front();
    if (!op) return;
    const auto before = loop_id();
    const auto app = h_.app;
    switch (*op) {
      case Op::Start: h_.state->start(app, 1, PeriodKind::Focus, {}); break;
      case Op::Pause: h_.state->pause(app, {}); break;
      case Op::Resume: h_.state->resume(app, {}); break;
      default: h_.state->cancel(app, {}); break;
    }
    note_stop(before);
  }

  std::optional<std::uint64_t> loop_id() const {
    const auto r = h_.peek();
    return r.loop_handle ? std::optional(r.loop_handle->id()) : std::nullopt;
  }
  void note_stop(std::optional<std::uint64_t> before) {
    if (before && loop_id() != before) stopped_.insert(*before);
  }

  void check() {
    const TimerV2Inner r = h_.peek();
    ASSERT_EQ(r.snapshot(), model_.s);
    switch (r.status) {
      case TimerV2Status::Idle:
        EXPECT_EQ(r.total_minutes, 0u);
        EXPECT_EQ(r.remaining_seconds, 0u);
        EXPECT_FALSE(r.loop_handle);
        break;
      case TimerV2Status::Running:
        EXPECT_TRUE(r.loop_handle);
        EXPECT_GT(r.remaining_seconds, 0u);
        break;
      case TimerV2Status::Paused: EXPECT_FALSE(r.loop_handle); break;
      case TimerV2Status::Completed: EXPECT_EQ(r.remaining_seconds, 0u); break;
    }
    EXPECT_LE(r.remaining_seconds, r.total_minutes * 60);
    // At most one loop is waiting for its next tick, and only while running.
    EXPECT_EQ(h_.runtime->pending_sleeps(), r.status == TimerV2Status::Running ? 1u : 0u);
    ASSERT_EQ(h_.events, model_.events);
    ASSERT_EQ(h_.tray->titles, model_.titles);
  }

  std::mt19937 rng_;
  TimerHarness h_;
  Model model_;
  std::deque<std::optional<Op>> planned_;
  std::set<std::uint64_t> stopped_;
  std::uint64_t emitter_ = 0;
};

TEST(TimerStorm, RandomInterleavingsKeepTheRecordAndEventsExact) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    StormRun run(seed);
    for (int i = 0; i < 60 && !::testing::Test::HasFatalFailure(); ++i) run.step();
    if (::testing::Test::HasFailure()) break;  // one seed's story is enough to debug
  }
}

}  // namespace
}  // namespace nivo::timer_v2::testing
