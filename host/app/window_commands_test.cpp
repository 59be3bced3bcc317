/*
 * Calls each window command through the shell's test dispatcher, against a fresh table and fake
 * platform, and checks the reply's ok flag and value. greet echoes any name, and missing or
 * mistyped arguments give the shell's error text. set_tray_title needs the managed tray and
 * ignores a failing one, and show_window replies null with or without a main window.
 */
#include "window_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/window_config.h"
#include "shell/testing/call.h"
#include "shell/testing/fake_platform.h"
#include "tray/app_tray.h"

namespace nivo::app {
namespace {

using shell::testing::FakePlatform;
using shell::testing::make_app;
using shell::testing::Reply;
using testing::ElementsAre;
using testing::IsEmpty;

class WindowCommands : public testing::Test {
 protected:
  WindowCommands() { register_window_commands(table_); }

  Reply call(const std::string& command, Json args) {
    Reply reply = shell::testing::call(table_, app_, command, std::move(args));
    EXPECT_TRUE(reply.answered) << command << " must answer before dispatch returns";
    return reply;
  }

  FakePlatform platform_;
  // Declared after platform_, so the platform exists when make_app receives its address; members
  // initialise in declaration order.
  shell::AppHandle app_ = make_app(&platform_);
  shell::CommandTable table_;
};

TEST_F(WindowCommands, GreetRepliesWithTheNameUnchanged) {
  // Covers an empty name, surrounding spaces and non-ASCII text, each of which must come back byte
  // for byte.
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
  // The tray is set up first, so a refusal here can only come from the arguments and not from a
  // missing holder.
  ASSERT_TRUE(setup_tray(app_).ok());
  const Case cases[] = {
      {"greet", Json::object(), "invalid args `name` for command `greet`: command greet missing required key name"},
      {"greet", {{"name", 7}}, "invalid args `name` for command `greet`: invalid type: integer `7`, expected a string"},
      {"set_tray_title", Json::object(),
       "invalid args `title` for command `set_tray_title`: command set_tray_title missing required key title"},
      {"set_tray_title",
       {{"title", nullptr}},
       "invalid args `title` for command `set_tray_title`: invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    Reply r = call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.args.dump();
    EXPECT_EQ(r.value, c.text);
  }
  // No refused call may have reached the tray.
  EXPECT_THAT(platform_.tray->titles, IsEmpty());
}

TEST_F(WindowCommands, SetTrayTitleWithoutTheHolderIsRefused) {
  Reply r = call("set_tray_title", {{"title", "12:34"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value,
            "state not managed for field `tray` on command `set_tray_title`. You must call `.manage()` before "
            "using this command");
}

TEST_F(WindowCommands, SetTrayTitleSetsTheTextUnchangedAndIgnoresFailures) {
  ASSERT_TRUE(setup_tray(app_).ok());
  // Includes an empty title and a 300-character one; neither is trimmed or cut.
  for (const std::string& title :
       {std::string("12:34"), std::string(), std::string(" 05:00 "), std::string(300, 'x')}) {
    Reply r = call("set_tray_title", {{"title", title}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, nullptr);
    EXPECT_EQ(platform_.tray->titles.back(), title);
  }
  // With the tray failing, the command still succeeds with null.
  platform_.tray->title_error = "the tray is gone";
  Reply r = call("set_tray_title", {{"title", "--:--"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, nullptr);
}

TEST_F(WindowCommands, ShowWindowRevealsMainAndRepliesNullEvenWithoutIt) {
  // Before any window exists, show_window must still succeed and touch nothing.
  Reply missing = call("show_window", Json::object());
  EXPECT_TRUE(missing.ok);
  EXPECT_EQ(missing.value, nullptr);
  EXPECT_THAT(*platform_.log, IsEmpty());

  platform_.add_window(config::kMainWindow);
  Reply r = call("show_window", Json::object());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, nullptr);
  EXPECT_THAT(*platform_.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));
}

}  // namespace
}  // namespace nivo::app
