// The countdown loop on a manual clock: ticks, completion, and loops that
// commands have stopped.
#include <gtest/gtest.h>

#include "loop_test_seam.h"
#include "timer_loop.h"
#include "timer_test_harness.h"

namespace nivo::timer_v2::testing {
namespace {

class TimerLoopTest : public ::testing::Test {
 protected:
  // The seam is a process-wide static, so clearing it keeps one test's hooks out of the next.
  void TearDown() override { timer_loop_test_seam() = {}; }
  TimerHarness h;
};

TEST_F(TimerLoopTest, FiveMinuteCountdownEndsWithCompletedAndNothingAfter) {
  h.call("start_timer_v2", minutes_arg(5));
  EXPECT_EQ(h.events, std::vector<Event>{update(5, 300, "running")});
  EXPECT_EQ(h.tray->titles, std::vector<std::string>{"05:00"});
  h.runtime->advance(shell::Millis(999));
  EXPECT_EQ(h.events.size(), 1u);  // the loop sleeps first

  // The full stream: start's 300, one running update per tick from 299 down to 1, then the zero
  // update marked completed and the completion event.
  std::vector<Event> expected_events = {update(5, 300, "running")};
  std::vector<std::string> expected_titles = {"05:00"};
  for (int left = 299; left >= 1; --left) {
    expected_events.push_back(update(5, left, "running"));
    char title[8];
    // Minutes and seconds of what is left, e.g. 61 gives "01:01" and 299 gives "04:59".
    std::snprintf(title, sizeof title, "%02d:%02d", left / 60, left % 60);
    expected_titles.emplace_back(title);
  }
  expected_events.push_back(update(5, 0, "completed"));
  expected_events.push_back(completed());
  expected_titles.emplace_back("--:--");
  expected_titles.emplace_back("Nivo Focus");

  // 999 + 1 ms completes the first period, so exactly one tick has run.
  h.runtime->advance(shell::Millis(1));
  EXPECT_EQ(h.events.back(), update(5, 299, "running"));
  EXPECT_EQ(h.tray->titles.back(), "04:59");
  // 298 more ticks take 299 down to 1.
  h.advance_seconds(298);
  EXPECT_EQ(h.events.back(), update(5, 1, "running"));
  EXPECT_EQ(h.tray->titles.back(), "00:01");
  h.advance_seconds(1);
  EXPECT_EQ(h.events, expected_events);
  EXPECT_EQ(h.tray->titles, expected_titles);

  // Ten more seconds add nothing, because report schedules no further sleep once the copy it sent
  // is completed.
  h.advance_seconds(10);
  EXPECT_EQ(h.events.size(), expected_events.size());
  EXPECT_EQ(h.runtime->pending_sleeps(), 0u);
  const TimerV2Inner r = h.peek();
  EXPECT_EQ(r.snapshot(), (TimerV2Snapshot{5, 0, TimerV2Status::Completed}));
  EXPECT_TRUE(r.loop_handle.has_value());  // kept until the next start or cancel
}

TEST_F(TimerLoopTest, PausedCountdownKeepsItsTitleAndSendsNoTicks) {
  h.call("start_timer_v2", minutes_arg(100));
  EXPECT_EQ(h.tray->titles.back(), "100:00");
  h.advance_seconds(3);
  h.call("pause_timer_v2");
  h.clear();
  h.advance_seconds(120);
  EXPECT_TRUE(h.events.empty());
  EXPECT_TRUE(h.tray->titles.empty());
  // 100 minutes is 6000 seconds; three ticks leave 5997, and 120 paused seconds do not move it.
  EXPECT_EQ(h.call("get_timer_v2_state").value["remainingSeconds"], 5997);
}

TEST_F(TimerLoopTest, QuickCommandsWithinOneSecondNeverCountFasterThanOnePerSecond) {
  h.call("start_timer_v2", minutes_arg(1));
  // Each resume spawns a fresh loop whose first tick is a full 1000 ms away, and 900 ms never
  // reaches it.
  for (int i = 0; i < 20; ++i) {  // pause and resume every 900 ms: no tick ever falls due
    h.runtime->advance(shell::Millis(900));
    h.call("pause_timer_v2");
    h.call("resume_timer_v2");
  }
  EXPECT_EQ(h.peek().remaining_seconds, 60u);
  h.call("cancel_timer_v2");
  h.call("start_timer_v2", minutes_arg(2));
  h.clear();
  h.advance_seconds(3);
  EXPECT_EQ(h.events,
            (std::vector<Event>{update(2, 119, "running"), update(2, 118, "running"), update(2, 117, "running")}));
  // Only the new countdown's loop is sleeping; the stopped loops leave no sleep pending.
  EXPECT_EQ(h.runtime->pending_sleeps(), 1u);
}

// A loop that has counted and released the mutex, but not yet emitted, when
// another thread's command stops it: its update must never reach the page.
TEST_F(TimerLoopTest, StoppedLoopDropsTheSnapshotItAlreadyCopied) {
  struct Case {
    const char* name;
    std::function<void(TimerHarness&)> command;
    std::vector<Event> events;
  };
  const std::vector<Case> cases = {
      {"start", [](TimerHarness& t) { t.state->start(t.app, 2, PeriodKind::Focus, {}); }, {update(2, 120, "running")}},
      {"cancel", [](TimerHarness& t) { t.state->cancel(t.app, {}); }, {update(0, 0, "idle")}},
      {"pause", [](TimerHarness& t) { t.state->pause(t.app, {}); }, {update(1, 59, "paused")}},
      {"pause then resume",
       [](TimerHarness& t) {
         t.state->pause(t.app, {});
         t.state->resume(t.app, {});
       },
       {update(1, 59, "paused"), update(1, 59, "running")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimerHarness t;
    t.call("start_timer_v2", minutes_arg(1));
    t.clear();
    bool injected = false;
    // The hook runs after the tick has counted 60 down to 59 and released the mutex, but before
    // its gated emit.
    timer_loop_test_seam().after_release = [&](std::uint64_t) {
      // std::exchange runs the command on the first tick only; without it every later tick would
      // inject it again.
      if (!std::exchange(injected, true)) c.command(t);
    };
    t.advance_seconds(1);
    EXPECT_TRUE(injected);
    // Only the command's own events arrive; the pause case shows 59, proving the tick did count,
    // yet its copied running update is dropped.
    EXPECT_EQ(t.events, c.events);
    timer_loop_test_seam() = {};
  }
}

// A tick that fires while a command holds the mutex waits behind it; when
// that command stops its loop, the waiting tick must change nothing, even
// though the status it then finds is Running again.
TEST_F(TimerLoopTest, TickWaitingBehindTheCommandThatStopsItChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(TimerHarness&)> command;
    TimerV2Snapshot after;
    std::vector<Event> events;
  };
  const std::vector<Case> cases = {
      {"start",
       [](TimerHarness& t) { t.state->start(t.app, 2, PeriodKind::Focus, {}); },
       {2, 120, TimerV2Status::Running},
       {update(2, 120, "running")}},
      {"pause then resume",
       [](TimerHarness& t) {
         t.state->pause(t.app, {});
         t.state->resume(t.app, {});
       },
       {1, 60, TimerV2Status::Running},
       {update(1, 60, "paused"), update(1, 60, "running")}},
      {"cancel then start",
       [](TimerHarness& t) {
         t.state->cancel(t.app, {});
         t.state->start(t.app, 1, PeriodKind::Focus, {});
       },
       {1, 60, TimerV2Status::Running},
       {update(0, 0, "idle"), update(1, 60, "running")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimerHarness t;
    t.call("start_timer_v2", minutes_arg(1));
    t.clear();
    // Hold the mutex as another thread would; the commands queue first,
    // then the tick falls due and queues behind them.
    t.state->record()->lock([&](TimerV2Inner&) {
      c.command(t);
      // The tick falls due here and queues behind the held mutex, so nothing has been emitted yet.
      t.advance_seconds(1);
      EXPECT_TRUE(t.events.empty());
    });
    // The queued tick belonged to a stopped loop, so the record keeps the command's values, e.g.
    // 60 after pause then resume.
    EXPECT_EQ(t.peek().snapshot(), c.after);
    EXPECT_EQ(t.events, c.events);
    // Exactly one sleep is pending: that of the loop the last command spawned.
    EXPECT_EQ(t.runtime->pending_sleeps(), 1u);
  }
}

TEST_F(TimerLoopTest, CompletingLoopStoppedBeforeItEmitsSendsNoCompletion) {
  h.call("start_timer_v2", minutes_arg(1));
  h.advance_seconds(59);
  h.clear();
  // On the 60th tick the record reaches zero and Completed; this start, run in the release window,
  // resets it to 60 and stops the loop, so neither the zero update nor the completion is sent.
  timer_loop_test_seam().after_release = [&](std::uint64_t) { h.state->start(h.app, 1, PeriodKind::Focus, {}); };
  h.advance_seconds(1);
  timer_loop_test_seam() = {};
  EXPECT_EQ(h.events, std::vector<Event>{update(1, 60, "running")});
  EXPECT_EQ(h.tray->titles, std::vector<std::string>{"01:00"});
  // The new loop's first tick comes one period after that start, giving 59.
  h.advance_seconds(1);
  EXPECT_EQ(h.events.back(), update(1, 59, "running"));
}

TEST_F(TimerLoopTest, WithoutTrayBothEventsStillArrive) {
  TimerHarness bare(/*with_tray=*/false);
  ::testing::internal::CaptureStderr();
  bare.call("start_timer_v2", minutes_arg(1));
  bare.advance_seconds(60);
  // Nothing is written to standard error even though no tray title is managed.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // 62 events: the start's update, 60 tick updates, and the completion.
  EXPECT_EQ(bare.events.size(), 62u);
  EXPECT_EQ(bare.events.back(), completed());
}

TEST_F(TimerLoopTest, FailedDeliveryIsOneLineOnStandardErrorAndChangesNothing) {
  h.emit_failure = Status::failure("the page is gone");
  ::testing::internal::CaptureStderr();
  const Reply r = h.call("start_timer_v2", minutes_arg(1));
  h.advance_seconds(60);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The command still succeeds; the failed emit does not reach its reply.
  EXPECT_TRUE(r.ok);
  std::string expected;
  // 61 update lines, the start's plus one per tick, then a single line for the completion event.
  for (int i = 0; i < 61; ++i) expected += "failed to emit timer_v2 event: the page is gone\n";
  expected += "failed to emit timer_v2 completed event: the page is gone\n";
  EXPECT_EQ(err, expected);
  EXPECT_EQ(h.tray->titles.back(), "Nivo Focus");
  // Every emit failed, yet the countdown ran to zero and completed.
  EXPECT_EQ(h.peek().snapshot(), (TimerV2Snapshot{1, 0, TimerV2Status::Completed}));
}

}  // namespace
}  // namespace nivo::timer_v2::testing
