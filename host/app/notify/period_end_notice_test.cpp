/*
 * Checks the notification text for each period kind and for singular and plural, and that the hook
 * notifies only when the main window is hidden, unfocused, absent or unable to report, with a
 * click revealing it. end_period stands in for the engine calling the hook from another thread,
 * then drains the queued main-thread work.
 */
#include "period_end_notice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/window_config.h"
#include "shell/testing/fake_platform.h"

namespace nivo::app {
namespace {

using config::kMainWindow;
using shell::testing::FakePlatform;
using shell::testing::make_app;
using testing::ElementsAre;
using timer_v2::CompletedPeriod;
using timer_v2::PeriodKind;

TEST(PeriodEndNotification, SaysWhatEndedAndWhatComesNext) {
  struct Case {
    CompletedPeriod period;
    const char* summary;
    const char* body;
  };
  for (const Case& c : {
           // The 1-minute case checks the singular; 30 and 5 check the plural.
           Case{{30, PeriodKind::Focus}, "Focus period complete", "30 minutes of focus done: time for a break."},
           Case{{1, PeriodKind::Focus}, "Focus period complete", "1 minute of focus done: time for a break."},
           Case{{5, PeriodKind::Rest}, "Rest complete", "5 minutes of rest done: back to work."},
       }) {
    const shell::Notification n = period_end_notification(c.period);
    EXPECT_EQ(n.summary, c.summary);
    EXPECT_EQ(n.body, c.body);
    EXPECT_EQ(n.sound, "complete");
  }
}

// The hook as the engine calls it: from the countdown's thread.
void end_period(const shell::AppHandle& app, FakePlatform& platform, CompletedPeriod period) {
  // The fake is told it is not on the main thread while the hook runs; only run_pending, once the
  // flag is back, performs the queued send.
  platform.main.current = false;
  app.try_state<timer_v2::PeriodEnd>()->notify(period);
  platform.main.current = true;
  platform.main.run_pending();
}

TEST(PeriodEndNotice, GoesOutOnlyWhenTheUserIsNotLookingAtTheWindow) {
  struct Case {
    const char* name;
    bool has_window, visible, focused;
    bool sent;
  };
  // Only the first case, shown and focused, sends nothing; being visible without focus still
  // notifies.
  for (const Case& c :
       {Case{"shown and focused", true, true, true, false},
        Case{"shown behind another window", true, true, false, true},
        Case{"hidden or minimised", true, false, false, true}, Case{"no window", false, false, false, true}}) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    if (c.has_window) {
      auto window = platform.add_window(kMainWindow);
      window->visible = c.visible;
      window->focused = c.focused;
    }
    const auto app = make_app(&platform);
    ASSERT_TRUE(setup_period_end_notice(app).ok());
    end_period(app, platform, {25, PeriodKind::Focus});
    ASSERT_EQ(platform.notifications.sent.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_EQ(platform.notifications.sent[0].summary, "Focus period complete");
    }
  }
}

TEST(PeriodEndNotice, AWindowThatCannotSayCountsAsUnseen) {
  FakePlatform platform;
  // The visibility error makes is_visible fail, which user_is_elsewhere counts as away.
  platform.add_window(kMainWindow)->visibility_error = "no display";
  const auto app = make_app(&platform);
  ASSERT_TRUE(setup_period_end_notice(app).ok());
  end_period(app, platform, {5, PeriodKind::Rest});
  ASSERT_EQ(platform.notifications.sent.size(), 1u);
  EXPECT_EQ(platform.notifications.sent[0].summary, "Rest complete");
}

TEST(PeriodEndNotice, ClickingItBringsTheWindowForward) {
  FakePlatform platform;
  platform.add_window(kMainWindow)->visible = false;
  const auto app = make_app(&platform);
  ASSERT_TRUE(setup_period_end_notice(app).ok());
  end_period(app, platform, {15, PeriodKind::Focus});
  ASSERT_EQ(platform.notifications.sent.size(), 1u);
  ASSERT_TRUE(platform.notifications.sent[0].on_default_action);
  // The log is cleared so that only the click's own calls are compared: unminimize, then show,
  // then focus.
  platform.log->clear();
  platform.notifications.sent[0].on_default_action();
  EXPECT_THAT(*platform.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));
}

TEST(PeriodEndNotice, IsSetUpOnce) {
  FakePlatform platform;
  const auto app = make_app(&platform);
  ASSERT_TRUE(setup_period_end_notice(app).ok());
  // The second call fails because a PeriodEnd hook is already managed.
  EXPECT_FALSE(setup_period_end_notice(app).ok());
}

}  // namespace
}  // namespace nivo::app
