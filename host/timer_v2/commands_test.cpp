// The five timer commands, through the real command table, in every status.
#include <gtest/gtest.h>

#include "timer_test_harness.h"

namespace nivo::timer_v2::testing {
namespace {

// The status a case starts from. PausedNothingLeft is a paused record whose remainder is already
// zero.
enum class Before { Idle, Running, Paused, PausedNothingLeft, Completed };

// Brings the harness into a status by the page's own commands (the paused
// countdown with nothing left cannot be reached that way, so it is written).
void bring_to(TimerHarness& h, Before before) {
  switch (before) {
    case Before::Idle: break;
    case Before::Running:  // 5 minutes, 10 s in: 290 left
      h.call("start_timer_v2", minutes_arg(5));
      h.advance_seconds(10);
      break;
    case Before::Paused:
      h.call("start_timer_v2", minutes_arg(5));
      h.advance_seconds(10);
      h.call("pause_timer_v2");
      break;
    // Written straight into the record: one total minute, zero seconds left, no loop handle,
    // paused.
    case Before::PausedNothingLeft: h.poke({1, 0, std::nullopt, TimerV2Status::Paused}); break;
    case Before::Completed:
      h.call("start_timer_v2", minutes_arg(1));
      // Sixty seconds of a one-minute countdown end it, leaving it completed with 0 left.
      h.advance_seconds(60);
      break;
  }
  h.runtime->advance(shell::Millis(500));  // mid-second, so a tick due at once would show
  // Drops what bring_to produced, so each case sees only the effects of its own command.
  h.clear();
}

// One row: the starting status, a command and its arguments, the expected reply, record, events
// and tray titles, then the events of the second that follows.
struct Case {
  const char* name;
  Before before;
  const char* command;
  Json args;
  Json reply;  // a string means an error reply with that text
  TimerV2Snapshot after;
  std::vector<Event> events;
  std::vector<std::string> titles;
  std::vector<Event> next_second;  // events during the following second
};

// The refusal text for resume in any status other than paused.
const char* kNotPaused = "cannot resume timer that is not paused";
constexpr auto Idle = TimerV2Status::Idle;
constexpr auto Running = TimerV2Status::Running;
constexpr auto Paused = TimerV2Status::Paused;
constexpr auto Completed = TimerV2Status::Completed;

// There are 22 rows: five commands from idle, running, paused and completed, plus resume and start
// from the paused record with nothing left. Notably, pause on idle replies null but only cancel
// emits. A refused resume while running leaves the loop ticking. Resuming with nothing left
// completes at once, emitting the update and then the completed event, with the title Nivo Focus.
const std::vector<Case>& cases() {
  // A case to a line or two keeps the table readable.
  // clang-format off
  static const std::vector<Case> table = {
      {"idle start", Before::Idle, "start_timer_v2", minutes_arg(2), nullptr, {2, 120, Running},
       {update(2, 120, "running")}, {"02:00"}, {update(2, 119, "running")}},
      {"idle pause", Before::Idle, "pause_timer_v2", {}, nullptr, {0, 0, Idle}, {}, {}, {}},
      {"idle resume", Before::Idle, "resume_timer_v2", {}, kNotPaused, {0, 0, Idle}, {}, {}, {}},
      {"idle cancel", Before::Idle, "cancel_timer_v2", {}, nullptr, {0, 0, Idle}, {update(0, 0, "idle")},
       {"--:--"}, {}},
      {"idle get", Before::Idle, "get_timer_v2_state", {},
       {{"totalMinutes", 0}, {"remainingSeconds", 0}, {"status", "idle"}}, {0, 0, Idle}, {}, {}, {}},

      {"running start replaces", Before::Running, "start_timer_v2", minutes_arg(2), nullptr, {2, 120, Running},
       {update(2, 120, "running")}, {"02:00"}, {update(2, 119, "running")}},
      {"running pause", Before::Running, "pause_timer_v2", {}, nullptr, {5, 290, Paused},
       {update(5, 290, "paused")}, {"04:50"}, {}},
      {"running resume", Before::Running, "resume_timer_v2", {}, kNotPaused, {5, 290, Running}, {}, {},
       {update(5, 289, "running")}},
      {"running cancel", Before::Running, "cancel_timer_v2", {}, nullptr, {0, 0, Idle}, {update(0, 0, "idle")},
       {"--:--"}, {}},
      {"running get", Before::Running, "get_timer_v2_state", {},
       {{"totalMinutes", 5}, {"remainingSeconds", 290}, {"status", "running"}}, {5, 290, Running}, {}, {},
       {update(5, 289, "running")}},

      {"paused start", Before::Paused, "start_timer_v2", minutes_arg(2), nullptr, {2, 120, Running},
       {update(2, 120, "running")}, {"02:00"}, {update(2, 119, "running")}},
      {"paused pause", Before::Paused, "pause_timer_v2", {}, nullptr, {5, 290, Paused}, {}, {}, {}},
      {"paused resume", Before::Paused, "resume_timer_v2", {}, nullptr, {5, 290, Running},
       {update(5, 290, "running")}, {"04:50"}, {update(5, 289, "running")}},
      {"paused cancel", Before::Paused, "cancel_timer_v2", {}, nullptr, {0, 0, Idle}, {update(0, 0, "idle")},
       {"--:--"}, {}},
      {"paused get", Before::Paused, "get_timer_v2_state", {},
       {{"totalMinutes", 5}, {"remainingSeconds", 290}, {"status", "paused"}}, {5, 290, Paused}, {}, {}, {}},

      {"paused empty resume completes", Before::PausedNothingLeft, "resume_timer_v2", {}, nullptr,
       {1, 0, Completed}, {update(1, 0, "completed"), completed()}, {"--:--", "Nivo Focus"}, {}},
      {"paused empty start", Before::PausedNothingLeft, "start_timer_v2", minutes_arg(1), nullptr,
       {1, 60, Running}, {update(1, 60, "running")}, {"01:00"}, {update(1, 59, "running")}},

      {"completed start", Before::Completed, "start_timer_v2", minutes_arg(2), nullptr, {2, 120, Running},
       {update(2, 120, "running")}, {"02:00"}, {update(2, 119, "running")}},
      {"completed pause", Before::Completed, "pause_timer_v2", {}, nullptr, {1, 0, Completed}, {}, {}, {}},
      {"completed resume", Before::Completed, "resume_timer_v2", {}, kNotPaused, {1, 0, Completed}, {}, {}, {}},
      {"completed cancel", Before::Completed, "cancel_timer_v2", {}, nullptr, {0, 0, Idle},
       {update(0, 0, "idle")}, {"--:--"}, {}},
      {"completed get", Before::Completed, "get_timer_v2_state", {},
       {{"totalMinutes", 1}, {"remainingSeconds", 0}, {"status", "completed"}}, {1, 0, Completed}, {}, {}, {}},
  };
  // clang-format on
  return table;
}

TEST(TimerCommands, EveryStatusTimesEveryCommand) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A fresh harness per row, so no record, loop or event carries over between cases.
    TimerHarness h;
    bring_to(h, c.before);

    // Rows written with {} hold a null args value, which is sent as an empty object.
    const Reply reply = h.call(c.command, c.args.is_null() ? Json::object() : c.args);
    ASSERT_TRUE(reply.answered);
    // A string in the reply column stands for an error, so the reply is ok exactly when the
    // expected value is not a string.
    EXPECT_EQ(reply.ok, !c.reply.is_string());
    EXPECT_EQ(reply.value.dump(), c.reply.dump());
    EXPECT_EQ(h.peek().snapshot(), c.after);
    EXPECT_EQ(h.events, c.events);
    EXPECT_EQ(h.tray->titles, c.titles);

    const TimerV2Inner r = h.peek();
    // A loop that completed its countdown stays in the record until the next start or cancel.
    const bool finished_loop_kept = c.before == Before::Completed && c.after.status == Completed;
    // A loop handle is held while running. It is also kept after the completed rows whose command
    // left the status completed (pause, resume, get). Resuming the empty paused record completes
    // without ever starting a loop, so no handle is held there.
    EXPECT_EQ(r.loop_handle.has_value(), c.after.status == Running || finished_loop_kept);
    h.clear();
    // One more second reveals whether a loop is ticking. bring_to left the clock 500 ms past a
    // tick, so a running countdown emits exactly one update, e.g. 290 to 289.
    h.advance_seconds(1);
    EXPECT_EQ(h.events, c.next_second);
    // Exactly one sleep is pending while running and none otherwise, so a stopped loop leaves no
    // sleep behind.
    EXPECT_EQ(h.runtime->pending_sleeps(), h.peek().status == Running ? 1u : 0u);
  }
}

// The get reply and the start's update event carry the same compact text with keys in page order.
TEST(TimerCommands, SnapshotReplyIsCompactWithKeysInOrder) {
  TimerHarness h;
  h.call("start_timer_v2", minutes_arg(30));
  EXPECT_EQ(h.call("get_timer_v2_state").value.dump(),
            R"({"totalMinutes":30,"remainingSeconds":1800,"status":"running"})");
  EXPECT_EQ(h.events.at(0).payload, R"({"totalMinutes":30,"remainingSeconds":1800,"status":"running"})");
}

// 307445734561825860 minutes is 18446744073709551600 seconds, which still fits below the 64-bit
// maximum 18446744073709551615. One minute more would overflow, so it is refused.
TEST(TimerCommands, LargestAcceptedMinutesAndFirstRefused) {
  TimerHarness h;
  const Reply ok = h.call("start_timer_v2", minutes_arg(307445734561825860ULL));
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(h.events, std::vector<Event>{update(307445734561825860ULL, 18446744073709551600ULL, "running")});
  EXPECT_EQ(h.tray->titles, std::vector<std::string>{"307445734561825860:00"});

  h.clear();
  const Reply refused = h.call("start_timer_v2", minutes_arg(307445734561825861ULL));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "timer duration is too large");
  // A refused start emits nothing and leaves the accepted countdown in the record.
  EXPECT_TRUE(h.events.empty());
  h.advance_seconds(1);  // the accepted countdown carries on untouched
  EXPECT_EQ(h.events, std::vector<Event>{update(307445734561825860ULL, 18446744073709551599ULL, "running")});
}

// The first tick is due 1000 ms after the start. After 400 ms two refused starts arrive, and the
// remaining 600 ms must still bring that tick on time, so refusals do not reset the loop's
// schedule.
TEST(TimerCommands, RefusedStartLeavesRunningCountdownTickingWithoutGap) {
  TimerHarness h;
  h.call("start_timer_v2", minutes_arg(1));
  h.runtime->advance(shell::Millis(400));
  h.clear();
  EXPECT_EQ(h.call("start_timer_v2", minutes_arg(0)).value, "timer duration must be greater than zero");
  // ~0ULL is the largest 64-bit value, far beyond the accepted range.
  EXPECT_EQ(h.call("start_timer_v2", minutes_arg(~0ULL)).value, "timer duration is too large");
  EXPECT_TRUE(h.events.empty());
  h.runtime->advance(shell::Millis(600));
  EXPECT_EQ(h.events, std::vector<Event>{update(1, 59, "running")});
}

TEST(TimerCommands, MinutesOfTheWrongKindAreRefusedByTheShell) {
  const std::string prefix = "invalid args `minutes` for command `start_timer_v2`: ";
  struct Bad {
    Json args;
    std::string detail;
  };
  // These are refused with the shell's invalid-args text before any change: the record stays idle
  // and no event goes out. 18446744073709551616 is 2^64, which cannot be read as u64, so it is
  // parsed as a floating-point number and refused as that type.
  const std::vector<Bad> bad = {
      {Json::object(), "command start_timer_v2 missing required key minutes"},
      {page_args(R"({"minutes":-5})"), "invalid value: integer `-5`, expected u64"},
      {page_args(R"({"minutes":2.5})"), "invalid type: floating point `2.5`, expected u64"},
      {page_args(R"({"minutes":"30"})"), "invalid type: string \"30\", expected u64"},
      {page_args(R"({"minutes":null})"), "invalid type: null, expected u64"},
      {page_args(R"({"minutes":18446744073709551616})"),
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.args.dump());
    TimerHarness h;
    const Reply r = h.call("start_timer_v2", b.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, prefix + b.detail);
    EXPECT_TRUE(h.events.empty());
    EXPECT_EQ(h.peek().snapshot(), (TimerV2Snapshot{0, 0, Idle}));
  }
}

// With no managed TimerV2State, every command replies with the shell's not-managed text naming the
// parameter state.
TEST(TimerCommands, WithoutManagedStateTheShellTextNamesTheStateField) {
  auto core = std::make_shared<shell::AppCore>();
  auto runtime = std::make_shared<shell::ManualRuntime>();
  core->runtime = runtime;
  shell::CommandTable table;
  register_timer_v2_commands(table);
  for (const char* command :
       {"start_timer_v2", "pause_timer_v2", "resume_timer_v2", "cancel_timer_v2", "get_timer_v2_state"}) {
    Json reply;
    table.dispatch({command, minutes_arg(5), "main", shell::AppHandle(core)},
                   shell::Responder([&](bool, const Json& v) { reply = v; }));
    // dispatch only queues the task; run_ready runs it so the responder fires.
    runtime->run_ready();
    EXPECT_EQ(reply, std::string("state not managed for field `state` on command `") + command +
                         "`. You must call `.manage()` before using this command");
  }
}

TEST(TimerCommands, StateAskedRightAfterStartIsTheStartedState) {
  TimerHarness h;
  // Both tasks are queued before either runs; arrival order decides.
  Json got;
  h.commands.dispatch({"start_timer_v2", minutes_arg(60), "main", h.app}, shell::Responder([](bool, const Json&) {}));
  h.commands.dispatch({"get_timer_v2_state", {}, "main", h.app},
                      shell::Responder([&](bool, const Json& v) { got = v; }));
  // Both run in dispatch order, so get sees the started record with the full 3600 seconds.
  h.runtime->run_ready();
  EXPECT_EQ(got.dump(), R"({"totalMinutes":60,"remainingSeconds":3600,"status":"running"})");
}

TEST(TimerCommands, PauseThenResumeKeepsTheRemainderAndWaitsAFullSecond) {
  TimerHarness h;
  h.call("start_timer_v2", minutes_arg(1));
  h.runtime->advance(shell::Millis(1700));  // one tick, 59 left
  h.call("pause_timer_v2");
  // Thirty paused seconds must pass with no ticks.
  h.advance_seconds(30);
  h.clear();
  h.call("resume_timer_v2");
  // Resume emits the kept 59 at once.
  EXPECT_EQ(h.events, std::vector<Event>{update(1, 59, "running")});
  // The next tick comes a full second after resume, not on the old loop's phase: nothing at 999
  // ms, and 58 at the 1000th.
  h.runtime->advance(shell::Millis(999));
  EXPECT_EQ(h.events.size(), 1u);
  h.runtime->advance(shell::Millis(1));
  EXPECT_EQ(h.events.back(), update(1, 58, "running"));
}

}  // namespace
}  // namespace nivo::timer_v2::testing
