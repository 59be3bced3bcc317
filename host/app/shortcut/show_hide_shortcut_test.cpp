#include "show_hide_shortcut.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tray/reveal_main_window.h"
#include "shell/testing/fake_platform.h"

namespace nivo::app {
namespace {

using shell::Modifier;
using shell::Shortcut;
using shell::ShortcutState;
using shell::testing::FakePlatform;
using shell::testing::make_app;
using testing::ElementsAre;
using testing::IsEmpty;

const std::vector<std::string> kReveal = {"main.unminimize", "main.show", "main.set_focus"};

TEST(ShowHideShortcut, IsSuperE) {
  EXPECT_EQ(kShowHideShortcut.modifiers, Modifier::Super);
  EXPECT_EQ(kShowHideShortcut.key, shell::KeyCode::KeyE);
}

TEST(ShowHideShortcut, OnlyAPressOfTheExactCombinationActs) {
  struct Case {
    Shortcut shortcut;
    ShortcutState state;
    bool acts;
  };
  const Case cases[] = {
      {{Modifier::Super, shell::KeyCode::KeyE}, ShortcutState::Pressed, true},
      {{Modifier::Super, shell::KeyCode::KeyE}, ShortcutState::Released, false},
      {{Modifier::Super | Modifier::Shift, shell::KeyCode::KeyE}, ShortcutState::Pressed, false},
      {{Modifier::Control, shell::KeyCode::KeyE}, ShortcutState::Pressed, false},
      {{Modifier::None, shell::KeyCode::KeyE}, ShortcutState::Pressed, false},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.add_window(kMainWindow)->visible = true;
    on_show_hide_shortcut(make_app(&platform), c.shortcut, c.state);
    platform.main.run_pending();
    if (c.acts) EXPECT_THAT(*platform.log, ElementsAre("main.hide")) << int(c.shortcut.modifiers);
    else EXPECT_THAT(*platform.log, IsEmpty()) << int(c.shortcut.modifiers);
  }
}

TEST(ShowHideShortcut, TogglesByVisibility) {
  FakePlatform platform;
  auto main = platform.add_window(kMainWindow);
  auto app = make_app(&platform);

  main->visible = true;  // shown, even if covered by other windows
  on_show_hide_shortcut(app, kShowHideShortcut, ShortcutState::Pressed);
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, ElementsAre("main.hide"));

  platform.log->clear();
  main->visible = false;  // hidden or minimised
  on_show_hide_shortcut(app, kShowHideShortcut, ShortcutState::Pressed);
  platform.main.run_pending();
  EXPECT_EQ(*platform.log, kReveal);
}

TEST(ShowHideShortcut, FailedVisibilityIsReportedAndForcesShow) {
  FakePlatform platform;
  platform.add_window(kMainWindow)->visibility_error = "the window is being destroyed";
  testing::internal::CaptureStderr();
  on_show_hide_shortcut(make_app(&platform), kShowHideShortcut, ShortcutState::Pressed);
  const std::string err = testing::internal::GetCapturedStderr();
  platform.main.run_pending();
  EXPECT_EQ(err, "failed to read window visibility, forcing show: the window is being destroyed\n");
  EXPECT_EQ(*platform.log, kReveal);
}

TEST(ShowHideShortcut, NoMainWindowDoesNothing) {
  FakePlatform platform;
  platform.add_window("other")->visible = true;
  on_show_hide_shortcut(make_app(&platform), kShowHideShortcut, ShortcutState::Pressed);
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, IsEmpty());
}

TEST(SetupShortcut, RegistersSuperEWithAHandlerThatToggles) {
  FakePlatform platform;
  platform.add_window(kMainWindow)->visible = true;
  auto app = make_app(&platform);
  ASSERT_EQ(setup_shortcut(app), std::nullopt);
  EXPECT_THAT(platform.shortcuts->registered, ElementsAre(kShowHideShortcut));
  EXPECT_NE(app.try_state<shell::GlobalShortcuts>(), nullptr) << "the service must outlive the setup step";

  platform.shortcut_handler(kShowHideShortcut, ShortcutState::Pressed);
  platform.shortcut_handler(kShowHideShortcut, ShortcutState::Released);
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, ElementsAre("main.hide"));
}

TEST(SetupShortcut, PassesServiceAndRegistrationFailuresOn) {
  FakePlatform no_x11;
  no_x11.shortcuts_error = "the global hot key needs an X11 session";
  EXPECT_EQ(setup_shortcut(make_app(&no_x11)), Status("the global hot key needs an X11 session"));

  FakePlatform taken;
  taken.register_error = "the key combination Super+E is already taken by another program";
  EXPECT_EQ(setup_shortcut(make_app(&taken)),
            Status("the key combination Super+E is already taken by another program"));

  EXPECT_NE(setup_shortcut(make_app(nullptr)), std::nullopt);
}

}  // namespace
}  // namespace nivo::app
