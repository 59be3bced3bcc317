#include "asio_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace nivo::shell {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The runtime arms its timers early by what it has learnt of the thread's
// wake-up lateness and waits out the rest: whatever it learnt, a sleep may
// end late but never early. Lengths shorter than the margin, and a run of
// equal ones (the countdown's case, as the margin settles), included.
TEST(AsioRuntime, ASleepNeverEndsBeforeItsLength) {
  AsioRuntime runtime;
  for (const Millis length : {0ms, 1ms, 3ms, 20ms, 20ms, 20ms, 20ms, 60ms, 2ms}) {
    std::promise<Clock::time_point> woke;
    auto done = woke.get_future();
    const auto start = Clock::now();
    auto sleep = runtime.sleep(length, [&woke] { woke.set_value(Clock::now()); });
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready) << length.count() << " ms";
    EXPECT_GE(done.get() - start, length) << length.count() << " ms";
  }
}

TEST(AsioRuntime, ACancelledSleepNeverRunsItsTask) {
  AsioRuntime runtime;
  std::atomic<bool> ran{false};
  auto sleep = runtime.sleep(30ms, [&ran] { ran = true; });
  sleep->cancel();
  // A later sleep runs after the cancelled one would have: the thread has been past it.
  std::promise<void> later;
  auto after = runtime.sleep(60ms, [&later] { later.set_value(); });
  ASSERT_EQ(later.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace nivo::shell
