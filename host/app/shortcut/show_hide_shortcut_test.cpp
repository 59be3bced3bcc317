#include "show_hide_shortcut.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/window_config.h"
#include "shell/testing/fake_platform.h"

namespace nivo::app {
namespace {

using config::kMainWindow;
using shell::Modifier;
using shell::ModifierSet;
using shell::PhysicalKey;
using shell::Shortcut;
using shell::ShortcutState;
using shell::testing::FakePlatform;
using shell::testing::make_app;
using testing::ElementsAre;
using testing::IsEmpty;

const std::vector<std::string> kReveal = {"main.unminimize", "main.show", "main.set_focus"};

TEST(ShowHideShortcut, IsSuperE) {
  EXPECT_EQ(kShowHideShortcut.modifiers, ModifierSet(Modifier::Super));
  EXPECT_EQ(kShowHideShortcut.key, PhysicalKey::KeyE);
}

TEST(ShowHideShortcut, OnlyAPressOfTheExactCombinationActs) {
  struct Case {
    Shortcut shortcut;
    ShortcutState state;
    bool acts;
  };
  const Case cases[] = {
      {{Modifier::Super, PhysicalKey::KeyE}, ShortcutState::Pressed, true},
      {{Modifier::Super, PhysicalKey::KeyE}, ShortcutState::Released, false},
      {{Modifier::Super | Modifier::Shift, PhysicalKey::KeyE}, ShortcutState::Pressed, false},
      {{Modifier::Control, PhysicalKey::KeyE}, ShortcutState::Pressed, false},
      {{ModifierSet{}, PhysicalKey::KeyE}, ShortcutState::Pressed, false},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.add_window(kMainWindow)->visible = true;
    on_show_hide_shortcut(make_app(&platform), c.shortcut, c.state);
    platform.main.run_pending();
    if (c.acts) EXPECT_THAT(*platform.log, ElementsAre("main.hide")) << int(c.shortcut.modifiers.bits());
    else EXPECT_THAT(*platform.log, IsEmpty()) << int(c.shortcut.modifiers.bits());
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
  ASSERT_TRUE(setup_shortcut(app).ok());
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
  EXPECT_EQ(setup_shortcut(make_app(&no_x11)), Status::failure("the global hot key needs an X11 session"));

  FakePlatform taken;
  taken.register_error = "the key combination Super+E is already taken by another program";
  EXPECT_EQ(setup_shortcut(make_app(&taken)),
            Status::failure("the key combination Super+E is already taken by another program"));

  EXPECT_FALSE(setup_shortcut(make_app(nullptr)).ok());
}

}  // namespace
}  // namespace nivo::app
