/*
 * Tests the show/hide hot key: which events act, how visibility chooses between hiding and
 * revealing, how setup registers the shortcut and keeps its binding, and how a missing key is
 * reported. A missing key goes to standard error at every start, and to the desktop once per
 * reason through a NoticeRecord. FreshRecord gives a setup its own temporary record. start_with
 * runs one simulated start over a shared record and returns its captured standard error and
 * notification count.
 */
#include "show_hide_shortcut.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/window_config.h"
#include "shell/services/store/store_test_harness.h"
#include "shell/testing/call.h"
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
using shell::testing::read_text;
using shell::testing::TempFolder;
using shell::testing::write_text;
using testing::ElementsAre;
using testing::IsEmpty;

// The fake platform's log of a reveal: unminimize, then show, then focus.
const std::vector<std::string> kReveal = {"main.unminimize", "main.show", "main.set_focus"};

// A record in a folder of its own, for a setup whose record does not matter.
struct FreshRecord {
  // Declared before record, so it is built first and its path exists when record's initializer
  // reads it.
  TempFolder folder;
  NoticeRecord record{notice_record_file(folder.path())};
  // The implicit conversion lets a temporary FreshRecord be passed straight to setup_shortcut; the
  // temporary lasts until the end of that full expression.
  operator const NoticeRecord&() const { return record; }  // NOLINT(google-explicit-constructor): a test shorthand
};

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
  // Only the first case acts: a release, an extra Shift, a different modifier or none at all leave
  // the window alone.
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
    // Any work the press left for the main thread is run before the log is read.
    platform.main.run_pending();
    // The modifier bits are printed to tell the failing case apart.
    if (c.acts) EXPECT_THAT(*platform.log, ElementsAre("main.hide")) << int(c.shortcut.modifiers.bits());
    else EXPECT_THAT(*platform.log, IsEmpty()) << int(c.shortcut.modifiers.bits());
  }
}

// Visibility alone decides: a visible window is hidden whether or not it has focus, and a hidden
// one is revealed.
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
  // A failing visibility query turns the press into a reveal and writes the error to standard
  // error.
  platform.add_window(kMainWindow)->visibility_error = "the window is being destroyed";
  testing::internal::CaptureStderr();
  on_show_hide_shortcut(make_app(&platform), kShowHideShortcut, ShortcutState::Pressed);
  // Standard error is read before the pending work runs, so the message is written while the press
  // is handled.
  const std::string err = testing::internal::GetCapturedStderr();
  platform.main.run_pending();
  EXPECT_EQ(err, "failed to read window visibility, forcing show: the window is being destroyed\n");
  EXPECT_EQ(*platform.log, kReveal);
}

TEST(ShowHideShortcut, NoMainWindowDoesNothing) {
  FakePlatform platform;
  // A window with another label does not count; only kMainWindow is toggled.
  platform.add_window("other")->visible = true;
  on_show_hide_shortcut(make_app(&platform), kShowHideShortcut, ShortcutState::Pressed);
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, IsEmpty());
}

TEST(SetupShortcut, RegistersSuperEWithAHandlerThatToggles) {
  FakePlatform platform;
  platform.add_window(kMainWindow)->visible = true;
  auto app = make_app(&platform);
  testing::internal::CaptureStderr();
  // A bound key writes no standard-error line and sends no notification.
  ASSERT_TRUE(setup_shortcut(app, FreshRecord()).ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a bound key is nothing to report";
  EXPECT_THAT(platform.notifications.sent, IsEmpty());
  EXPECT_THAT(platform.shortcuts->registered, ElementsAre(kShowHideShortcut));
  ASSERT_EQ(platform.shortcuts->names.size(), 1u);
  EXPECT_EQ(platform.shortcuts->names[0].id, "show-hide");
  EXPECT_EQ(platform.shortcuts->names[0].description, "Show/Hide");
  EXPECT_NE(app.try_state<shell::GlobalShortcuts>(), nullptr) << "the service must outlive the setup step";

  // Through the registered handler, the press hides the visible window and the release does
  // nothing, so the log holds one hide.
  platform.shortcut_handler(kShowHideShortcut, ShortcutState::Pressed);
  platform.shortcut_handler(kShowHideShortcut, ShortcutState::Released);
  platform.main.run_pending();
  EXPECT_THAT(*platform.log, ElementsAre("main.hide"));
}

TEST(SetupShortcut, WithoutAHotKeyTheProgramStartsAndSaysSo) {
  struct Case {
    const char* what;
    void (*arrange)(FakePlatform&);
    std::string why;
  };
  // One case fails when the service is created, the other when the key is registered; setup
  // succeeds in both.
  const Case cases[] = {
      {"no service on this session",
       [](FakePlatform& p) { p.shortcuts_error = "no desktop portal answers on the session bus"; },
       "no desktop portal answers on the session bus"},
      {"the keys held by another program",
       [](FakePlatform& p) { p.register_error = "the key combination Super+E is already taken by another program"; },
       "the key combination Super+E is already taken by another program"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.add_window(kMainWindow);
    c.arrange(platform);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(setup_shortcut(make_app(&platform), FreshRecord()).ok()) << c.what;
    // Standard error gets the text followed by a newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), missing_hot_key_text(c.why) + "\n") << c.what;
    ASSERT_EQ(platform.notifications.sent.size(), 1u) << c.what;
    EXPECT_EQ(platform.notifications.sent[0].summary, kNoHotKeySummary);
    EXPECT_EQ(platform.notifications.sent[0].body, missing_hot_key_text(c.why)) << "the same words";
    platform.main.run_pending();
    EXPECT_THAT(*platform.log, IsEmpty()) << c.what << ": the window is left as it is";
  }
}

TEST(SetupShortcut, ALaterRefusalIsReportedWhenItComes) {
  FakePlatform platform;
  // With answers held back, register_shortcut's callback waits in shortcuts->waiting until the
  // test calls it.
  platform.shortcuts_answer_later = true;
  auto app = make_app(&platform);
  const FreshRecord record;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(setup_shortcut(app, record).ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing to say while the desktop decides";
  EXPECT_THAT(platform.notifications.sent, IsEmpty());
  ASSERT_EQ(platform.shortcuts->waiting.size(), 1u);

  testing::internal::CaptureStderr();
  // The first answer is the start-up's news, so a refusal arriving now is reported on both
  // standard error and the desktop.
  platform.shortcuts->waiting[0](Result<std::string>::failure("the binding was declined in the desktop's dialog"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            missing_hot_key_text("the binding was declined in the desktop's dialog") + "\n");
  ASSERT_EQ(platform.notifications.sent.size(), 1u);
  EXPECT_EQ(platform.notifications.sent[0].body,
            missing_hot_key_text("the binding was declined in the desktop's dialog"));

  // A separate platform checks that a later grant reports nothing.
  FakePlatform granted;
  granted.shortcuts_answer_later = true;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(setup_shortcut(make_app(&granted), FreshRecord()).ok());
  granted.shortcuts->waiting[0](std::string("Meta+E"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(granted.notifications.sent, IsEmpty());
}

// One start of the program over the same data folder: what it wrote to
// standard error and how many notifications it sent.
struct Start {
  std::string err;
  std::size_t notifications;
};

// Each call makes a fresh fake platform but reuses the given record, so consecutive calls act as
// restarts over the same data folder; a null refusal lets the key bind.
Start start_with(const NoticeRecord& record, const std::optional<Error>& refusal) {
  FakePlatform platform;
  platform.register_error = refusal;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(setup_shortcut(make_app(&platform), record).ok());
  return {testing::internal::GetCapturedStderr(), platform.notifications.sent.size()};
}

TEST(SetupShortcut, TheDesktopIsToldOncePerReasonStandardErrorEveryTime) {
  const std::string taken = "the key combination Super+E is already taken by another program";
  const std::string refused = "the desktop portal refused the binding";
  struct Case {
    const char* what;
    std::optional<Error> refusal;
    std::size_t notifications;
  };
  // The record holds only the last reason told. The same reason again is silent, while a changed
  // reason or the first one coming back notifies. A successful bind forgets the reason, so the
  // next loss is told again.
  const Case starts[] = {
      {"first start without a key", taken, 1},
      {"the same reason again", taken, 0},
      {"and again", taken, 0},
      {"a changed reason", refused, 1},
      {"the first reason back", taken, 1},
      {"a start that gets its key", std::nullopt, 0},
      {"the key lost again after that", taken, 1},
  };
  const FreshRecord record;
  for (const Case& c : starts) {
    const Start start = start_with(record, c.refusal);
    EXPECT_EQ(start.notifications, c.notifications) << c.what;
    // Standard error carries the text at every start without a key, whatever the record says.
    EXPECT_EQ(start.err, c.refusal ? missing_hot_key_text(*c.refusal) + "\n" : "") << c.what;
  }
}

TEST(SetupShortcut, ABadRecordNeverStopsStartUp) {
  const std::string why = "the key combination Super+E is already taken by another program";
  struct Case {
    const char* what;
    void (*spoil)(const std::filesystem::path& file);
    bool kept;  // the record can be written again
  };
  // The first three leave a file that can be read but does not match, so the reason is told and
  // the file rewritten; the last two make the record impossible to write.
  const Case cases[] = {
      {"binary garbage", [](const auto& file) { write_text(file, std::string("\0\xff\x01garbage", 10)); }, true},
      {"the reason, and more", [](const auto& file) { write_text(file, std::string(10000, 'x')); }, true},
      {"the reason without its line end",
       [](const auto& file) { write_text(file, "the key combination Super+E is already taken by another program"); },
       true},
      {"a folder in its place", [](const auto& file) { std::filesystem::create_directories(file / "inside"); }, false},
      {"the data folder is a file",
       [](const auto& file) {
         // The data folder is removed and a plain file put in its place, so nothing can be created
         // under it.
         std::filesystem::remove_all(file.parent_path());
         write_text(file.parent_path(), "not a folder");
       },
       false},
  };
  for (const Case& c : cases) {
    TempFolder home;
    const std::filesystem::path file = notice_record_file(home.path() / "data");
    c.spoil(file);
    const NoticeRecord record(file);
    const Start start = start_with(record, why);
    // In every case told returns false, so the desktop hears once.
    EXPECT_EQ(start.notifications, 1u) << c.what << ": a record that says nothing tells again";
    // StartsWith, because a failed remember adds its own line after the text.
    EXPECT_THAT(start.err, testing::StartsWith(missing_hot_key_text(why) + "\n")) << c.what;
    if (c.kept) {
      EXPECT_EQ(read_text(file), why + "\n") << c.what;
      EXPECT_EQ(start_with(record, why).notifications, 0u) << c.what;
    } else {
      // When remember fails, its error goes to standard error after the notice text.
      EXPECT_THAT(start.err, testing::HasSubstr("failed to note that the missing hot key was told: ")) << c.what;
      EXPECT_EQ(start_with(record, why).notifications, 1u) << c.what << ": nothing kept, so told again";
    }
  }

  // With an empty path, told is always false and remember fails, so each start notifies again.
  const NoticeRecord nowhere{std::filesystem::path()};  // no data folder at all
  EXPECT_EQ(start_with(nowhere, why).notifications, 1u);
  EXPECT_EQ(start_with(nowhere, why).notifications, 1u);
}

TEST(SetupShortcut, KeysTheUserChangesLaterAreFollowedWithoutAWord) {
  FakePlatform platform;
  platform.shortcuts_answer_later = true;
  auto app = make_app(&platform);
  const FreshRecord record;
  shell::CommandTable table;
  register_shortcut_commands(table);
  // Asks the command for the current binding, as JSON.
  const auto bound = [&] { return shell::testing::call(table, app, "get_show_hide_shortcut").value; };
  testing::internal::CaptureStderr();
  ASSERT_TRUE(setup_shortcut(app, record).ok());
  // Calling the same waiting callback again stands for the user changing the keys in the desktop's
  // settings; only the first call is news.
  platform.shortcuts->waiting[0](std::string("Meta+E"));
  EXPECT_EQ(bound(), Json("Meta+E"));
  platform.shortcuts->waiting[0](std::string("Ctrl+Alt+T"));
  EXPECT_EQ(bound(), Json("Ctrl+Alt+T"));
  // A later failure empties the binding, but as it is not the first answer it is neither logged
  // nor notified.
  platform.shortcuts->waiting[0](Result<std::string>::failure("the desktop's shortcut settings give it no keys"));
  EXPECT_EQ(bound(), Json(nullptr)) << "the help dialog must not name keys that are gone";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(platform.notifications.sent, IsEmpty());
}

TEST(SetupShortcut, TheMessageNamesTheWaysThatRemain) {
  const std::string text = missing_hot_key_text("no desktop portal answers on the session bus");
  // The text starts with the shortcut's name, then the system's reason.
  EXPECT_THAT(text, testing::StartsWith("Super+E will not show or hide nivo-timer: no desktop portal answers"));
  EXPECT_THAT(text, testing::HasSubstr("tray icon"));
  EXPECT_THAT(text, testing::HasSubstr("keyboard shortcut settings"));
  // One line, so each start adds a single line to standard error.
  EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
}

TEST(GetShowHideShortcut, NamesTheKeysTheSystemBoundOrNothing) {
  shell::CommandTable table;
  register_shortcut_commands(table);
  const auto ask = [&](const shell::AppHandle& app) {
    shell::testing::Reply reply = shell::testing::call(table, app, "get_show_hide_shortcut");
    EXPECT_TRUE(reply.answered && reply.ok);
    return reply.value;
  };

  FakePlatform grabbed;  // X11: bound at once, named as we asked
  auto grabbed_app = make_app(&grabbed);
  // Before setup no ShowHideBinding is managed, so the command answers null.
  EXPECT_EQ(ask(grabbed_app), Json(nullptr)) << "before setup";
  ASSERT_TRUE(setup_shortcut(grabbed_app, FreshRecord()).ok());
  // The key is bound at once here, so the binding holds the name the system gave.
  EXPECT_EQ(ask(grabbed_app), Json("Super+E"));

  FakePlatform portal;  // the desktop answers later, with the keys the user chose
  portal.shortcuts_answer_later = true;
  auto portal_app = make_app(&portal);
  const FreshRecord record;
  ASSERT_TRUE(setup_shortcut(portal_app, record).ok());
  // The binding stays empty until the desktop answers.
  EXPECT_EQ(ask(portal_app), Json(nullptr)) << "while the desktop decides";
  portal.shortcuts->waiting[0](std::string("Meta+E"));
  EXPECT_EQ(ask(portal_app), Json("Meta+E"));

  FakePlatform taken;
  taken.register_error = "the key combination Super+E is already taken by another program";
  auto taken_app = make_app(&taken);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(setup_shortcut(taken_app, FreshRecord()).ok());
  // Capturing standard error keeps the refusal text out of the test output.
  testing::internal::GetCapturedStderr();
  // The failed registration sets the binding to empty, so the command answers null.
  EXPECT_EQ(ask(taken_app), Json(nullptr));
}

// Only a missing platform makes setup_shortcut fail; every refusal by the system still succeeds.
TEST(SetupShortcut, FailsOnlyWithoutABackEnd) { EXPECT_FALSE(setup_shortcut(make_app(nullptr), FreshRecord()).ok()); }

}  // namespace
}  // namespace nivo::app
