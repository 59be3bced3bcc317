/*
 * Tests the hooks Builder::build returns, on a ManualRuntime: exit steps run only when the exit
 * hook is called, in the order added, and the hold-while-hidden wiring, driven as a back end would
 * drive it, delivers events and replies to the page in an exact order.
 */
#include "builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "manual_runtime.h"
#include "resources.h"

namespace nivo::shell {
namespace {

using testing::ElementsAre;

TEST(BuilderOnExit, EveryStepRunsOnceInTheOrderAddedWithTheApplication) {
  Builder builder(std::make_shared<ManualRuntime>());
  std::vector<std::string> ran;
  builder.on_exit([&](const AppHandle& app) {
    ran.emplace_back("save");
    // The ResourceTable that build manages is still reachable while exit steps run.
    EXPECT_NE(app.try_state<ResourceTable>(), nullptr) << "the application's state is still there";
  });
  builder.on_exit([&](const AppHandle&) { ran.emplace_back("flush"); });
  const AppHooks hooks = builder.build(AppContext{});
  EXPECT_TRUE(ran.empty()) << "nothing runs before the loop ends";
  ASSERT_TRUE(hooks.on_exit);
  hooks.on_exit();
  EXPECT_THAT(ran, ElementsAre("save", "flush"));
}

TEST(BuilderOnExit, WithNoStepsTheHookIsHarmless) {
  Builder builder(std::make_shared<ManualRuntime>());
  const AppHooks hooks = builder.build(AppContext{});
  // build installs the exit hook even when no step was added.
  ASSERT_TRUE(hooks.on_exit);
  hooks.on_exit();
}

// The shell's side of holding events back: the page's own calls, the
// window's own shown and hidden reports and the listener table, wired up
// as the back end drives them.
TEST(BuilderHoldWhileHidden, AHiddenPageGetsTheNewestTickOnShowingOrBeforeItsNextCall) {
  Builder builder(std::make_shared<ManualRuntime>());
  // A rule that always allows replacing, so a newer waiting tick takes the place of the older one.
  builder.hold_while_hidden("tick", [](const std::string&, const std::string&) { return true; });
  builder.command_table([] {
    CommandTable table;
    table.add_sync("ping", [](const Invocation&) { return Json("pong"); });
    return table;
  }());
  const AppHooks hooks = builder.build(AppContext{});
  const AppHandle app = builder.handle();
  std::vector<std::string> seen;
  // Delivered events and call replies go into one list so their relative order is checked.
  const auto id = hooks.subscribe(
      "main", [&](const std::string& event, const std::string& payload) { seen.push_back(event + " " + payload); });
  const auto page_calls = [&](const std::string& message) {
    hooks.on_page_message("main", message, std::nullopt, [&](const std::string& reply) {
      seen.push_back("reply " + Json::parse(reply)["value"].dump());
    });
  };
  const auto window = [&](WindowEvent::Kind kind) {
    WindowEvent e{"main", kind, false};
    hooks.on_window_event(e);
  };
  // The page listens to "tick" and "other"; listen answers with the handler id, giving "reply 1"
  // and "reply 2".
  page_calls(R"({"id":1,"cmd":"plugin:event|listen","args":{"event":"tick","handler":1}})");
  page_calls(R"({"id":2,"cmd":"plugin:event|listen","args":{"event":"other","handler":2}})");

  (void)app.emit("tick", 1);
  window(WindowEvent::Kind::Hidden);
  (void)app.emit("tick", 2);
  (void)app.emit("tick", 3);
  // Ticks 2 and 3 wait while hidden, 3 replacing 2, and the call lets "tick 3" out before "pong".
  page_calls(R"({"id":3,"cmd":"ping"})");
  (void)app.emit("tick", 4);
  (void)app.emit("tick", 5);
  // Showing releases "tick 5", the newer of 4 and 5.
  window(WindowEvent::Kind::Shown);
  (void)app.emit("tick", 6);
  window(WindowEvent::Kind::Hidden);
  (void)app.emit("tick", 7);
  (void)app.emit("other", nullptr);
  window(WindowEvent::Kind::Hidden);
  (void)app.emit("tick", 8);
  (void)app.emit("tick", 9);
  hooks.on_page_committed("main");  // a new document: nothing waits for it
  window(WindowEvent::Kind::Shown);
  EXPECT_THAT(seen, ElementsAre("reply 1", "reply 2", "tick 1", "tick 3", "reply \"pong\"", "tick 5", "tick 6",
                                "tick 7", "other null", "tick 8"));

  // The commit forgot the window's interest, so tick 10 is not delivered.
  seen.clear();
  (void)app.emit("tick", 10);
  EXPECT_TRUE(seen.empty()) << "the new document has not asked for ticks";
  // Listening again answers "reply 1" and lets tick 11 through; after unsubscribe, tick 12 reaches
  // nobody.
  page_calls(R"({"id":1,"cmd":"plugin:event|listen","args":{"event":"tick","handler":1}})");
  (void)app.emit("tick", 11);
  hooks.unsubscribe(id);
  (void)app.emit("tick", 12);
  EXPECT_THAT(seen, ElementsAre("reply 1", "tick 11"));
}

}  // namespace
}  // namespace nivo::shell
