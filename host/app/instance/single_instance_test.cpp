/*
 * Checks launch-argument parsing, the run-or-hand-over decision and the holder's answers against
 * fakes. Rows of LaunchCase drive ClaimOrHandOver: each sets how the fake session behaves and
 * expects an outcome, the requests sent and a log text. Two more tests cover a holder that does
 * not answer and on_instance_request on a fake platform.
 */
#include "single_instance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/identity.h"
#include "config/window_config.h"
#include "shell/testing/fake_platform.h"

namespace nivo::app {
namespace {

using shell::InstanceRequest;
using shell::testing::FakePlatform;
using shell::testing::FakeSessionInstance;
using shell::testing::make_app;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

TEST(LaunchArguments, ReadsTheProgramsOwnFlagsAndLeavesOthers) {
  EXPECT_FALSE(parse_launch_arguments({}).automation);
  EXPECT_FALSE(parse_launch_arguments({}).quit);
  const auto both = parse_launch_arguments({"--sync", "--quit", "--automation"});
  EXPECT_TRUE(both.automation);
  EXPECT_TRUE(both.quit);
  // Near misses such as "--quitter" or a bare "quit" do not set the flag.
  EXPECT_FALSE(parse_launch_arguments({"--quitter", "quit"}).quit);
}

struct LaunchCase {
  const char* name;
  LaunchArguments launch;
  bool held_elsewhere;
  bool holder_ends_on_send;
  std::optional<Error> claim_error;
  bool run_here;
  int exit_code;
  std::vector<InstanceRequest> sent;
  // An empty log means the outcome's log line must be empty too.
  const char* log;  // a part of the line; "" for none
};

class ClaimOrHandOver : public testing::TestWithParam<LaunchCase> {};

TEST_P(ClaimOrHandOver, DecidesWhoRuns) {
  const LaunchCase& c = GetParam();
  FakeSessionInstance session;
  session.held_elsewhere = c.held_elsewhere;
  session.holder_ends_on_send = c.holder_ends_on_send;
  session.claim_error = c.claim_error;
  int handled = 0;
  const LaunchOutcome outcome = claim_or_hand_over(session, c.launch, [&](InstanceRequest) { ++handled; });

  EXPECT_EQ(outcome.run_here, c.run_here);
  // exit_code is compared only when the launch ends here, since it means nothing for a run.
  if (!outcome.run_here) {
    EXPECT_EQ(outcome.exit_code, c.exit_code);
  }
  std::vector<InstanceRequest> sent;
  // Every request must be addressed to the program's own identifier.
  for (const auto& [id, request] : session.sent) {
    EXPECT_EQ(id, config::kIdentifier);
    sent.push_back(request);
  }
  EXPECT_EQ(sent, c.sent);
  if (*c.log) {
    EXPECT_THAT(outcome.log_line, HasSubstr(c.log));
  } else {
    EXPECT_THAT(outcome.log_line, IsEmpty());
  }
  // The instance that runs here serves later launches.
  if (c.run_here && !c.launch.automation && !c.claim_error) {
    ASSERT_TRUE(session.handler);
    // Calling the handler the fake kept must reach the test's lambda exactly once.
    session.handler(InstanceRequest::Activate);
    EXPECT_EQ(handled, 1);
  }
}

// Two rows trace the less obvious paths. In holder_gone_in_between_is_replaced, the first claim
// finds the id held and the Activate send fails as the holder ends. The second claim then
// succeeds, so the launch runs here with Activate recorded. quit_with_none_running_fails still
// records the Quit it tried and ends with 1.
INSTANTIATE_TEST_SUITE_P(
    Launches, ClaimOrHandOver,
    testing::Values(
        LaunchCase{"first_runs_and_holds_the_id", {}, false, false, {}, true, 0, {}, ""},
        LaunchCase{"second_hands_over_and_ends_well", {}, true, false, {}, false, 0, {InstanceRequest::Activate}, ""},
        LaunchCase{"automation_stays_on_its_own", {true, false}, true, false, {}, true, 0, {}, ""},
        LaunchCase{
            "quit_reaches_the_running_one", {false, true}, true, false, {}, false, 0, {InstanceRequest::Quit}, ""},
        LaunchCase{"quit_with_none_running_fails",
                   {false, true},
                   false,
                   false,
                   {},
                   false,
                   1,
                   {InstanceRequest::Quit},
                   "nivo-timer is not running"},
        LaunchCase{"holder_gone_in_between_is_replaced", {}, true, true, {}, true, 0, {InstanceRequest::Activate}, ""},
        LaunchCase{"no_bus_still_runs_and_says_so",
                   {},
                   false,
                   false,
                   "no D-Bus session bus",
                   true,
                   0,
                   {},
                   "no D-Bus session bus"}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return info.param.name; });

TEST(ClaimOrHandOver, AHolderThatDoesNotAnswerEndsTheLaunchWithStatusOne) {
  FakeSessionInstance session;
  session.held_elsewhere = true;
  // With the holder never ending, the send fails and the retry claim fails too, so the launch
  // stops with status one and the send's error text.
  session.send_error = "Timeout was reached";
  const LaunchOutcome outcome = claim_or_hand_over(session, {}, [](InstanceRequest) {});
  EXPECT_FALSE(outcome.run_here);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_THAT(outcome.log_line, HasSubstr("Timeout was reached"));
}

TEST(OnInstanceRequest, ActivateRevealsTheWindowAndQuitEndsTheLoopWithZero) {
  FakePlatform platform;
  platform.add_window(config::kMainWindow);
  const auto app = make_app(&platform);
  on_instance_request(app, InstanceRequest::Activate);
  // Activate must unminimize, show and focus main in that order without exiting.
  EXPECT_THAT(*platform.log, ElementsAre("main.unminimize", "main.show", "main.set_focus"));
  EXPECT_THAT(platform.exit_codes, IsEmpty());
  on_instance_request(app, InstanceRequest::Quit);
  // Quit exits the loop with code 0.
  EXPECT_THAT(platform.exit_codes, ElementsAre(0));
}

}  // namespace
}  // namespace nivo::app
