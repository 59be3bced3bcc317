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
  ASSERT_TRUE(hooks.on_exit);
  hooks.on_exit();
}

}  // namespace
}  // namespace nivo::shell
