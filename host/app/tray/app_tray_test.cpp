/*
 * Tests the tray holder as built with its menu and title hooks. It covers the click rule, building
 * the icon, handing titles over from other threads, and the one-time setup of both the holder and
 * the engine's TrayTitle. It also checks that the tray's handlers hold the program only weakly.
 * Each test runs on its own FakePlatform, whose main queue keeps posted tasks until run_pending
 * runs them, so a test can tell what was posted from what ran.
 */
#include "app_tray.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "config/default_icon.h"
#include "config/window_config.h"
#include "shell/testing/fake_platform.h"
#include "timer_v2/tray_title.h"

namespace nivo::app {
namespace {

using config::kMainWindow;
using shell::ButtonState;
using shell::MouseButton;
using shell::TrayEvent;
using shell::testing::FakePlatform;
using shell::testing::make_app;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(TrayClickRule, OnlyTheReleaseOfALeftClickReveals) {
  struct Case {
    TrayEvent event;
    bool reveals;
  };
  const Case cases[] = {
      {{TrayEvent::Kind::Click, MouseButton::Left, ButtonState::Up}, true},
      {{TrayEvent::Kind::Click, MouseButton::Left, ButtonState::Down}, false},
      {{TrayEvent::Kind::Click, MouseButton::Right, ButtonState::Up}, false},
      {{TrayEvent::Kind::Click, MouseButton::Middle, ButtonState::Up}, false},
      {{TrayEvent::Kind::DoubleClick, MouseButton::Left, ButtonState::Up}, false},
      {{TrayEvent::Kind::Enter, MouseButton::Left, ButtonState::Up}, false},
      {{TrayEvent::Kind::Move, MouseButton::Left, ButtonState::Up}, false},
      {{TrayEvent::Kind::Leave, MouseButton::Left, ButtonState::Up}, false},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.add_window(kMainWindow)->visible = false;
    on_tray_event(make_app(&platform), c.event);
    platform.main.run_pending();
    EXPECT_EQ(is_reveal_click(c.event), c.reveals) << int(c.event.kind) << "/" << int(c.event.button);
    EXPECT_EQ(platform.log->empty(), !c.reveals) << int(c.event.kind) << "/" << int(c.event.button);
  }
}

TEST(AppTrayCreate, BuildsTheIconFromTheDefaultWindowIconWithNoTitle) {
  FakePlatform platform;
  platform.add_window(kMainWindow)->visible = false;
  const auto app = make_app(&platform);
  auto tray = AppTray::create(app);
  ASSERT_TRUE(tray.ok()) << tray.error();
  // create passed its options to the platform, which keeps them so the test can call the handlers
  // itself.
  ASSERT_TRUE(platform.tray_options.has_value());
  EXPECT_EQ(platform.tray_options->icon.width, config::default_window_icon().width);
  EXPECT_EQ(platform.tray_options->icon.rgba, config::default_window_icon().rgba);
  // Building the icon sets no title; only set_title adds entries here.
  EXPECT_THAT(platform.tray->titles, IsEmpty());

  // Its click handler is the tray click rule.
  platform.tray_options->on_event({TrayEvent::Kind::Click, MouseButton::Right, ButtonState::Up});
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, IsEmpty());
  platform.tray_options->on_event({TrayEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));

  tray.value()->set_title("12:34");
  // The title is in place without running the queue, so in this test the caller counts as the main
  // thread.
  EXPECT_THAT(platform.tray->titles, ElementsAre("12:34"));
}

TEST(AppTraySetTitle, FromAnotherThreadHandsTitlesOverInOrderWithoutWaiting) {
  FakePlatform platform;
  auto tray = std::make_shared<shell::testing::FakeTray>();
  // The holder is built straight from a fake tray and the fake main thread, with no platform tray
  // in between.
  AppTray holder(tray, platform.main);

  // The caller now acts as another thread, so each set_title must post its change and return at
  // once.
  platform.main.current = false;
  holder.set_title("04:59");
  holder.set_title("--:--");
  EXPECT_THAT(tray->titles, IsEmpty()) << "nothing waits for the main thread";
  platform.main.run_pending();
  EXPECT_THAT(tray->titles, ElementsAre("04:59", "--:--"));

  // On the main thread the change is made at once; a failure is swallowed.
  platform.main.current = true;
  // The tray's title change now fails; the title is still recorded, and set_title gives no sign of
  // the failure.
  tray->title_error = "no panel";
  holder.set_title("Nivo Focus");
  EXPECT_THAT(tray->titles, ElementsAre("04:59", "--:--", "Nivo Focus"));
}

TEST(SetupTray, ManagesTheHolderAndTheEngineTitleOnceAndPassesTrayFailuresOn) {
  FakePlatform platform;
  auto app = make_app(&platform);
  EXPECT_TRUE(setup_tray(app).ok());
  ASSERT_NE(app.try_state<AppTray>(), nullptr);
  auto title = app.try_state<timer_v2::TrayTitle>();
  // Setup also manages the TrayTitle hook, which hands its text to the holder's set_title.
  ASSERT_NE(title, nullptr) << "the countdown's titles must reach the icon";
  title->set("04:59");
  EXPECT_THAT(platform.tray->titles, ElementsAre("04:59"));
  // manage refuses a second AppTray, so the second setup reports an error.
  EXPECT_FALSE(setup_tray(app).ok()) << "a second tray holder must be refused";

  FakePlatform broken;
  broken.tray_error = "cannot show the tray icon: no D-Bus session bus";
  auto other = make_app(&broken);
  EXPECT_EQ(setup_tray(other), Status::failure("cannot show the tray icon: no D-Bus session bus"));
  // A failed tray leaves neither state managed, because setup returns before either manage call.
  EXPECT_EQ(other.try_state<AppTray>(), nullptr);
  EXPECT_EQ(other.try_state<timer_v2::TrayTitle>(), nullptr);

  // With no platform, create fails before anything is built.
  EXPECT_FALSE(setup_tray(make_app(nullptr)).ok());
}

TEST(SetupTray, TheTraysHandlersDoNotKeepTheProgramAlive) {
  // A real tray keeps its handlers, and the program keeps the tray: a
  // handler that held the program would keep both alive past its end.
  FakePlatform platform;
  platform.add_window(kMainWindow)->visible = false;
  // weak lives outside the inner scope, so after the handle goes it shows whether anything else
  // still holds the program.
  std::optional<shell::WeakAppHandle> weak;
  {
    auto app = make_app(&platform);
    ASSERT_TRUE(setup_tray(app).ok());
    weak.emplace(app);
  }
  // lock finds nothing, so neither the setup nor the tray's handlers kept a strong hold on the
  // program.
  EXPECT_FALSE(weak->lock().has_value()) << "the tray's handlers still hold the program";

  // Handlers called after the end do nothing.
  ASSERT_TRUE(platform.tray_options.has_value());
  platform.tray_options->on_event({TrayEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
  // A click, a menu pick and the menu-opening hook all arrive after the end, and each finds no
  // program to act on.
  platform.tray_options->on_menu_item(1);
  platform.tray_options->on_menu_opening();
  platform.main.run_pending();
  // Nothing was posted and nothing ran, so the log stays empty.
  EXPECT_THAT(*platform.log, IsEmpty());
}

}  // namespace
}  // namespace nivo::app
