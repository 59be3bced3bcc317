// The kind of period a start names travels to the period's end, where the
// program's hook hears of it before the page does.
#include <gtest/gtest.h>

#include "period_end.h"
#include "timer_test_harness.h"

namespace nivo::timer_v2::testing {
namespace {

// What the hook saw on each call, with how many page events had arrived by then, to show the hook
// runs before the page hears.
struct Heard {
  CompletedPeriod period;
  std::size_t events_before = 0;  // how many events the page had received by then
};

class PeriodEndTest : public ::testing::Test {
 protected:
  // Manages a PeriodEnd hook on the harness's app that records each period together with the
  // page's event count at that moment.
  PeriodEndTest() {
    auto hook = std::make_shared<PeriodEnd>();
    hook->notify = [this](const CompletedPeriod& period) { heard.push_back({period, h.events.size()}); };
    EXPECT_TRUE(h.app.manage(hook));
  }

  TimerHarness h;
  std::vector<Heard> heard;
};

TEST_F(PeriodEndTest, TheStartsModeReachesTheEndBeforeThePageHearsOfIt) {
  struct Case {
    const char* args;
    PeriodKind kind;
  };
  // Absent, focus and null modes all mean Focus. The harness is reused across cases, and each case
  // restarts the countdown with start.
  for (const Case& c :
       {Case{R"({"minutes":1})", PeriodKind::Focus}, Case{R"({"minutes":1,"mode":"focus"})", PeriodKind::Focus},
        Case{R"({"minutes":1,"mode":"rest"})", PeriodKind::Rest},
        Case{R"({"minutes":1,"mode":null})", PeriodKind::Focus}}) {
    SCOPED_TRACE(c.args);
    heard.clear();
    ASSERT_TRUE(h.call("start_timer_v2", page_args(c.args)).ok);
    // 59 seconds into the one-minute countdown it has not ended, so the hook is silent.
    h.advance_seconds(59);
    EXPECT_TRUE(heard.empty());
    h.clear();
    h.advance_seconds(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].period, (CompletedPeriod{1, c.kind}));
    // The last tick's update has gone out, the completed event not yet.
    EXPECT_EQ(heard[0].events_before, 1u);
    EXPECT_EQ(h.events, (std::vector<Event>{update(1, 0, "completed"), completed()}));
    // Two more minutes pass with no second call, since a completed countdown does not fire again.
    h.advance_seconds(120);
    EXPECT_EQ(heard.size(), 1u);
  }
}

// Invalid modes are refused without touching the running rest countdown of 5 minutes and 300
// seconds, whose kind stays Rest.
TEST_F(PeriodEndTest, AnUnknownModeIsRefusedAndChangesNothing) {
  ASSERT_TRUE(h.call("start_timer_v2", page_args(R"({"minutes":5,"mode":"rest"})")).ok);
  h.clear();
  for (const char* args :
       {R"({"minutes":1,"mode":"nap"})", R"({"minutes":1,"mode":""})", R"({"minutes":1,"mode":3})"}) {
    SCOPED_TRACE(args);
    const Reply reply = h.call("start_timer_v2", page_args(args));
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.value.get<std::string>().find("invalid args `mode` for command `start_timer_v2`"),
              std::string::npos);
  }
  EXPECT_TRUE(h.events.empty());
  EXPECT_EQ(h.peek().snapshot(), (TimerV2Snapshot{5, 300, TimerV2Status::Running}));
  EXPECT_EQ(h.peek().kind, PeriodKind::Rest);
}

// Pause, resume, cancel and a start that is replaced never reach the hook; only the last start's
// two-minute focus period completes.
TEST_F(PeriodEndTest, OnlyACompletionIsHeardAndItCarriesTheLatestStart) {
  ASSERT_TRUE(h.call("start_timer_v2", page_args(R"({"minutes":1,"mode":"rest"})")).ok);
  h.advance_seconds(30);
  ASSERT_TRUE(h.call("pause_timer_v2").ok);
  ASSERT_TRUE(h.call("resume_timer_v2").ok);
  ASSERT_TRUE(h.call("cancel_timer_v2").ok);
  ASSERT_TRUE(h.call("start_timer_v2", page_args(R"({"minutes":1,"mode":"rest"})")).ok);
  ASSERT_TRUE(h.call("start_timer_v2", page_args(R"({"minutes":2,"mode":"focus"})")).ok);
  EXPECT_TRUE(heard.empty());
  h.advance_seconds(120);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].period, (CompletedPeriod{2, PeriodKind::Focus}));
}

TEST_F(PeriodEndTest, ResumingWithNothingLeftCompletesWithTheRecordsKind) {
  // A paused record of 3 minutes with nothing left and kind Rest: resume completes at once and
  // reports 3 minutes, Rest.
  h.poke({3, 0, std::nullopt, TimerV2Status::Paused, PeriodKind::Rest});
  ASSERT_TRUE(h.call("resume_timer_v2").ok);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].period, (CompletedPeriod{3, PeriodKind::Rest}));
}

}  // namespace
}  // namespace nivo::timer_v2::testing
