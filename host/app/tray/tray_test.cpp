/*
 * Tests the tray pieces together. These are the click rule, the order of the three reveal steps,
 * building the icon, handing titles over from other threads, and the one-time setup. They also
 * include the window commands that a WindowCommands fixture dispatches through a command table.
 * FakePlatform records window operations in its log and tray titles on its fake tray. It queues
 * posted tasks until run_pending, so each test can check both what was posted and what ran.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_tray.h"
#include "config/default_icon.h"
#include "reveal_main_window.h"
#include "setup_tray.h"
#include "shell/testing/fake_platform.h"
#include "tray_click.h"
#include "window_commands.h"

namespace nivo::app {
namespace {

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
  // Eight events: only the first is a left-button release, and each other case differs from it in
  // state, button or kind alone.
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
    // A hidden main window, so a reveal would leave three entries in the log.
    platform.add_window(kMainWindow)->visible = false;
    on_tray_event(make_app(&platform), c.event);
    platform.main.run_pending();
    EXPECT_EQ(is_reveal_click(c.event), c.reveals) << int(c.event.kind) << "/" << int(c.event.button);
    // An empty log after run_pending means nothing was posted for that event.
    EXPECT_EQ(platform.log->empty(), !c.reveals) << int(c.event.kind) << "/" << int(c.event.button);
  }
}

TEST(RevealMainWindow, PostsUnminimiseShowFocusInOrder) {
  FakePlatform platform;
  platform.add_window(kMainWindow);
  // A second window is present, so the log would show if any step touched a window other than
  // main.
  platform.add_window("other");
  reveal_main_window(make_app(&platform));
  EXPECT_THAT(*platform.log, IsEmpty()) << "steps must be posted, not run on the caller's thread";
  // Three queued tasks, one per step, rather than one task that runs all three.
  EXPECT_EQ(platform.main.queue.size(), 3u) << "each step is posted on its own";
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));
}

TEST(RevealMainWindow, AFailingStepDoesNotStopTheNext) {
  FakePlatform platform;
  // Every operation on the window fails, yet the log holds all three attempts, because each posted
  // step ignores its result.
  platform.add_window(kMainWindow)->op_error = "window is gone";
  reveal_main_window(make_app(&platform));
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));
}

TEST(RevealMainWindow, LooksTheWindowUpAtEachStep) {
  FakePlatform platform;
  platform.add_window(kMainWindow);
  reveal_main_window(make_app(&platform));
  platform.main.run_pending();  // all three steps on the first window
  platform.log->clear();

  reveal_main_window(make_app(&platform));
  // The window is removed after posting, so each step's lookup finds nothing and the step does
  // nothing.
  platform.windows.clear();  // gone before the steps run: nothing happens, nothing breaks
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, IsEmpty());
}

TEST(AppTrayCreate, BuildsTheIconFromTheDefaultWindowIconWithNoTitle) {
  FakePlatform platform;
  platform.add_window(kMainWindow)->visible = false;
  // create hands its options to the platform, which keeps them in tray_options for the test to
  // call.
  auto tray = AppTray::create(make_app(&platform));
  ASSERT_TRUE(tray.ok()) << tray.error();
  ASSERT_TRUE(platform.tray_options.has_value());
  EXPECT_EQ(platform.tray_options->icon.width, config::default_window_icon().width);
  EXPECT_EQ(platform.tray_options->icon.rgba, config::default_window_icon().rgba);
  EXPECT_THAT(platform.tray->titles, IsEmpty());

  // Its click handler is the tray click rule.
  platform.tray_options->on_event({TrayEvent::Kind::Click, MouseButton::Right, ButtonState::Up});
  platform.main.run_pending();
  // A right click posts nothing.
  EXPECT_THAT(*platform.log, IsEmpty());
  platform.tray_options->on_event({TrayEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));

  // set_title returns an empty Status, and the title lands without running the queue.
  EXPECT_EQ(tray.value()->set_title("12:34"), std::nullopt);
  EXPECT_THAT(platform.tray->titles, ElementsAre("12:34"));
}

TEST(AppTraySetTitle, FromAnotherThreadHandsTitlesOverInOrderWithoutWaiting) {
  FakePlatform platform;
  auto app = make_app(&platform);
  auto tray = std::make_shared<shell::testing::FakeTray>();
  // The holder is built straight from the app and a fake tray, with no platform tray involved.
  AppTray holder(app, tray);

  // The caller now counts as off the main thread, so set_title must post rather than act.
  platform.main.current = false;
  EXPECT_EQ(holder.set_title("04:59"), std::nullopt);
  EXPECT_EQ(holder.set_title("--:--"), std::nullopt);
  // Both calls have returned, but neither change has run; the titles wait in the main queue.
  EXPECT_THAT(tray->titles, IsEmpty()) << "nothing waits for the main thread";
  platform.main.run_pending();
  // run_pending applies the titles in the order they were set.
  EXPECT_THAT(tray->titles, ElementsAre("04:59", "--:--"));

  // On the main thread the change is immediate and its outcome returned.
  platform.main.current = true;
  // The fake tray's title change now fails; the title is still recorded, and the error comes back
  // from set_title.
  tray->title_error = "no panel";
  EXPECT_EQ(holder.set_title("Nivo Focus"), Status("no panel"));
  EXPECT_THAT(tray->titles, ElementsAre("04:59", "--:--", "Nivo Focus"));
}

TEST(SetupTray, ManagesTheHolderOnceAndPassesTrayFailuresOn) {
  FakePlatform platform;
  auto app = make_app(&platform);
  // The first setup succeeds and leaves an AppTray in the program's state.
  EXPECT_EQ(setup_tray(app), std::nullopt);
  EXPECT_NE(app.try_state<AppTray>(), nullptr);
  // manage refuses a second AppTray, so the second setup returns an error.
  EXPECT_NE(setup_tray(app), std::nullopt) << "a second tray holder must be refused";

  FakePlatform broken;
  // The platform's tray creation fails with this text; setup passes it on unchanged and manages
  // nothing.
  broken.tray_error = "cannot show the tray icon: no D-Bus session bus";
  auto other = make_app(&broken);
  EXPECT_EQ(setup_tray(other), Status("cannot show the tray icon: no D-Bus session bus"));
  EXPECT_EQ(other.try_state<AppTray>(), nullptr);

  // With no platform, create fails before any tray is built.
  EXPECT_NE(setup_tray(make_app(nullptr)), std::nullopt);
}

// Dispatches one command and returns (ok, reply).
struct Reply {
  // ok starts false, so a call that never gets an answer reads as a failure.
  bool ok = false;
  Json value;
};

class WindowCommands : public testing::Test {
 protected:
  // Each test starts with the window commands registered in the fixture's own table.
  WindowCommands() { register_window_commands(table_); }

  // Dispatches as if from the window labelled main and records the responder's answer. The command
  // must answer before dispatch returns, since the responder captures locals by reference.
  Reply call(const std::string& command, Json args) {
    Reply reply;
    bool answered = false;
    table_.dispatch(shell::Invocation{command, std::move(args), "main", app_},
                    shell::Responder([&](bool ok, const Json& v) {
                      answered = true;
                      reply = {ok, v};
                    }));
    EXPECT_TRUE(answered) << command << " must answer before dispatch returns";
    return reply;
  }

  FakePlatform platform_;
  // app_ is declared after platform_, so it is made from a platform that already exists.
  shell::AppHandle app_ = make_app(&platform_);
  shell::CommandTable table_;
};

TEST_F(WindowCommands, GreetRepliesWithTheNameUnchanged) {
  // The names include an empty one, one with surrounding spaces and non-ASCII text; each must come
  // back inside the greeting as given.
  for (std::string name : {"Ada", "", "  spaced  ", "Zoë 👋"}) {
    Reply r = call("greet", {{"name", name}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, "Hello, " + name + "! You've been greeted from the host side.");
  }
}

TEST_F(WindowCommands, RefusesMissingAndMistypedArguments) {
  struct Case {
    std::string command;
    Json args;
    std::string text;
  };
  // The tray is set up first, so the set_tray_title cases fail on their arguments rather than on
  // missing state.
  ASSERT_EQ(setup_tray(app_), std::nullopt);
  const Case cases[] = {
      {"greet", Json::object(), "invalid args `name` for command `greet`: command greet missing required key name"},
      {"greet", {{"name", 7}}, "invalid args `name` for command `greet`: invalid type: integer `7`, expected a string"},
      {"set_tray_title", Json::object(),
       "invalid args `title` for command `set_tray_title`: command set_tray_title missing required key title"},
      {"set_tray_title", {{"title", nullptr}},
       "invalid args `title` for command `set_tray_title`: invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    Reply r = call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.args.dump();
    EXPECT_EQ(r.value, c.text);
  }
  // No refused call may reach the tray.
  EXPECT_THAT(platform_.tray->titles, IsEmpty());
}

TEST_F(WindowCommands, SetTrayTitleWithoutTheHolderIsRefused) {
  // This test runs no setup_tray, so no AppTray is managed and the command is refused.
  Reply r = call("set_tray_title", {{"title", "12:34"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value,
            "state not managed for field `tray` on command `set_tray_title`. You must call `.manage()` before "
            "using this command");
}

TEST_F(WindowCommands, SetTrayTitleSetsTheTextUnchangedAndIgnoresFailures) {
  ASSERT_EQ(setup_tray(app_), std::nullopt);
  // The titles include empty, padded and 300-character text; each must reach the tray exactly as
  // given.
  for (const std::string& title : {std::string("12:34"), std::string(), std::string(" 05:00 "), std::string(300, 'x')}) {
    Reply r = call("set_tray_title", {{"title", title}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, nullptr);
    EXPECT_EQ(platform_.tray->titles.back(), title);
  }
  // Even a tray that fails to take the title still gets an ok reply of null.
  platform_.tray->title_error = "the tray is gone";
  Reply r = call("set_tray_title", {{"title", "--:--"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, nullptr);
}

TEST_F(WindowCommands, ShowWindowRevealsMainAndRepliesNullEvenWithoutIt) {
  // With no window yet, the command still answers ok with null, and its posted steps find nothing.
  Reply missing = call("show_window", Json::object());
  EXPECT_TRUE(missing.ok);
  EXPECT_EQ(missing.value, nullptr);
  platform_.main.run_pending();
  EXPECT_THAT(*platform_.log, IsEmpty());

  // Once main exists, the same command leads to the three reveal steps in order.
  platform_.add_window(kMainWindow);
  Reply r = call("show_window", Json::object());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, nullptr);
  platform_.main.run_pending();
  EXPECT_THAT(*platform_.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));
}

}  // namespace
}  // namespace nivo::app
