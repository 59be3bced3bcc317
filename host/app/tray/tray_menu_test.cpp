/*
 * Tests the tray menu: its labels for each window state, its fixed ids, and what picking each item
 * does. It also checks how the installed tray keeps the menu in line through window events and the
 * host's menu-opening call. Each case runs on a fresh FakePlatform. Posted window steps show up in
 * its log only after run_pending runs the main thread's queue.
 */
#include "tray_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_tray.h"
#include "config/window_config.h"
#include "shell/testing/fake_platform.h"

namespace nivo::app {
namespace {

using config::kMainWindow;
using shell::TrayMenuItem;
using shell::WindowEvent;
using shell::testing::FakePlatform;
using shell::testing::make_app;
using testing::ElementsAre;

// "id:label", "id:---" for a separator: what a host lists.
std::vector<std::string> listed(const std::vector<TrayMenuItem>& menu) {
  std::vector<std::string> out;
  out.reserve(menu.size());
  for (const TrayMenuItem& item : menu)
    out.push_back(std::to_string(item.id) + ":" + (item.separator ? "---" : item.label));
  return out;
}

TEST(TrayMenu, OffersWhatTheWindowLacksAndKeepsItsIdsWhateverTheLabel) {
  EXPECT_THAT(listed(tray_menu(true)), ElementsAre("1:Hide nivo-timer", "2:---", "3:Quit"));
  EXPECT_THAT(listed(tray_menu(false)), ElementsAre("1:Show nivo-timer", "2:---", "3:Quit"));

  struct Case {
    const char* what;
    std::function<void(shell::testing::FakeWindow&)> make;
    const char* first;
  };
  // Each case sets the main window's visibility or makes it unreadable before the menu is read;
  // only the first label should change.
  const Case cases[] = {
      {"shown", [](auto& w) { w.visible = true; }, "Hide nivo-timer"},
      {"hidden or minimised", [](auto& w) { w.visible = false; }, "Show nivo-timer"},
      // Picking the item then reveals the window, so the label says so.
      {"unreadable", [](auto& w) { w.visibility_error = "the window is being destroyed"; }, "Show nivo-timer"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    c.make(*platform.add_window(kMainWindow));
    // A fresh platform per case keeps windows and logs from one case out of the next.
    EXPECT_EQ(current_tray_menu(make_app(&platform)).front().label, c.first) << c.what;
  }
  // A platform with no window at all takes the lookup-failure path in current_tray_menu.
  FakePlatform empty;
  EXPECT_EQ(current_tray_menu(make_app(&empty)).front().label, "Show nivo-timer") << "no window";
}

TEST(TrayMenuItemPicked, ShowHideTogglesTheWindowAndQuitEndsTheProgramWithZero) {
  struct Case {
    const char* what;
    bool visible;
    int id;
    std::vector<std::string> window_ops;
    std::vector<int> exit_codes;
  };
  // Hide runs one step at once, while Show posts the three reveal steps. Quit exits with 0. The
  // separator's id 2 and the never-used 77 both fall to the default branch and do nothing.
  const Case cases[] = {
      {"Hide on a shown window", true, kShowHideItem, {"main.hide"}, {}},
      {"Show on a hidden window", false, kShowHideItem, {"main.unminimize", "main.show", "main.set_focus"}, {}},
      {"Quit", true, kQuitItem, {}, {0}},
      {"the separator", true, kQuitSeparator, {}, {}},
      {"an id the menu never had", false, 77, {}, {}},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.add_window(kMainWindow)->visible = c.visible;
    on_tray_menu_item(make_app(&platform), c.id);
    // Posted reveal steps reach the log only once the main queue runs.
    platform.main.run_pending();
    EXPECT_EQ(*platform.log, c.window_ops) << c.what;
    EXPECT_EQ(platform.exit_codes, c.exit_codes) << c.what;
  }
}

TEST(AppTrayMenu, FollowsTheWindowAsItComesAndGoesAndWhenTheHostOpensIt) {
  FakePlatform platform;
  auto window = platform.add_window(kMainWindow);
  window->visible = true;
  auto app = make_app(&platform);
  // setup_tray builds the tray through the platform, so tray_options holds the menu and handlers
  // the host was given.
  ASSERT_TRUE(setup_tray(app).ok());
  ASSERT_TRUE(platform.tray_options.has_value());
  EXPECT_THAT(listed(platform.tray_options->menu), ElementsAre("1:Hide nivo-timer", "2:---", "3:Quit"));

  // The menu's picks reach the rule.
  platform.tray_options->on_menu_item(kShowHideItem);
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, ElementsAre("main.hide"));

  // The window reports that it went; the label follows.
  window->visible = false;
  WindowEvent hidden{kMainWindow, WindowEvent::Kind::Hidden, false};
  on_tray_window_event(app, hidden);
  // The Hidden event for the main window leads to exactly one set_menu call. The label reads Show
  // because visible was set false before the event.
  ASSERT_EQ(platform.tray->menus.size(), 1u);
  EXPECT_EQ(platform.tray->menus.back().front().label, "Show nivo-timer");

  // Events that do not change whether it is shown, or of another window, leave the menu be.
  for (const WindowEvent& other : {WindowEvent{kMainWindow, WindowEvent::Kind::Focused, false},
                                   WindowEvent{kMainWindow, WindowEvent::Kind::CloseRequested, false},
                                   WindowEvent{"other", WindowEvent::Kind::Shown, false}})
    on_tray_window_event(app, other);
  // Still one menu: Focused and CloseRequested are neither Shown nor Hidden, and the Shown event
  // names another window.
  EXPECT_EQ(platform.tray->menus.size(), 1u);

  // What no window event reports (a minimise, say) is caught up when the
  // host says that it is about to open the menu.
  window->visible = true;
  // The window became visible with no event; the opening hook reads it again and pushes a second
  // menu.
  platform.tray_options->on_menu_opening();
  ASSERT_EQ(platform.tray->menus.size(), 2u);
  EXPECT_EQ(platform.tray->menus.back().front().label, "Hide nivo-timer");

  platform.tray_options->on_menu_item(kQuitItem);
  // Quit exits at once, with no main-thread queue to run.
  EXPECT_THAT(platform.exit_codes, ElementsAre(0));
}

}  // namespace
}  // namespace nivo::app
