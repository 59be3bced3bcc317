/*
 * Checks the main-window actions against a FakePlatform. Its log records each window call as
 * "label.method", and its main.queue holds the tasks posted while main.current is false until
 * run_pending runs them. The cases cover queueing off the main thread, running at once on it,
 * steps that fail, a window removed before its tasks run, and the close rule.
 */
#include "main_window.h"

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
using testing::IsEmpty;

TEST(RevealMainWindow, FromAnotherThreadQueuesUnminimiseShowFocusInOrder) {
  FakePlatform platform;
  platform.add_window(kMainWindow);
  // A second window shows that only the main one is touched.
  platform.add_window("other");
  // Pretends the caller is off the main thread, so the steps must queue.
  platform.main.current = false;
  reveal_main_window(make_app(&platform));
  EXPECT_THAT(*platform.log, IsEmpty()) << "nothing may touch a window off the main thread";
  EXPECT_EQ(platform.main.queue.size(), 3u) << "each step is a task of its own";
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));
}

TEST(RevealMainWindow, OnTheMainThreadRunsAtOnce) {
  FakePlatform platform;
  platform.add_window(kMainWindow);
  reveal_main_window(make_app(&platform));
  EXPECT_TRUE(platform.main.queue.empty());
  EXPECT_THAT(*platform.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));
}

TEST(RevealMainWindow, AFailingStepDoesNotStopTheNext) {
  FakePlatform platform;
  // Makes every operation on this window fail; the log still shows all three attempts.
  platform.add_window(kMainWindow)->op_error = "window is gone";
  reveal_main_window(make_app(&platform));
  EXPECT_THAT(*platform.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));
}

TEST(RevealMainWindow, LooksTheWindowUpAtEachStep) {
  FakePlatform platform;
  platform.add_window(kMainWindow);
  platform.main.current = false;
  reveal_main_window(make_app(&platform));
  platform.windows.clear();  // gone before the steps run: nothing happens, nothing breaks
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, IsEmpty());
}

TEST(CloseRule, AClosedMainWindowIsHiddenAndKept) {
  FakePlatform platform;
  platform.add_window(kMainWindow);
  shell::WindowEvent close{kMainWindow, shell::WindowEvent::Kind::CloseRequested, false};
  on_window_event(make_app(&platform), close);
  EXPECT_TRUE(close.prevent_close);
  EXPECT_THAT(*platform.log, ElementsAre("main.hide"));

  platform.log->clear();
  // A non-close event on the main window must leave prevent_close alone and touch nothing.
  shell::WindowEvent focus{kMainWindow, shell::WindowEvent::Kind::Focused, false};
  on_window_event(make_app(&platform), focus);
  EXPECT_FALSE(focus.prevent_close);
  EXPECT_THAT(*platform.log, IsEmpty());
}

}  // namespace
}  // namespace nivo::app
