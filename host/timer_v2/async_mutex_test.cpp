/*
 * Tests AsyncMutex over a guarded value, whose lock runs a callback with a reference to that
 * value. A lock taken while the mutex is held is queued rather than run inline. Queued callbacks
 * run in arrival order, and an optional second callback runs once its holder has released. A lock
 * taken inside that release callback still lands behind the work already queued. The second test
 * locks from four threads and checks that no callbacks overlap and no increment is lost.
 */
#include "async_mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace nivo::timer_v2 {
namespace {

TEST(AsyncMutex, WaitersAreServedInArrivalOrderAfterTheHolderReleases) {
  AsyncMutex<std::vector<std::string>> m;
  std::vector<std::string> seen;
  m.lock(
      [&](std::vector<std::string>& log) {
        log.emplace_back("first");
        // Arrive while the mutex is held: queued, not run inline.
        m.lock([](auto& l) { l.push_back("second"); }, [&] { seen.emplace_back("second released"); });
        m.lock([](auto& l) { l.push_back("third"); });
        EXPECT_EQ(log.size(), 1u);
      },
      [&] {
        seen.emplace_back("first released");
        // Arrives after the queued ones: must not overtake them.
        m.lock([](auto& l) { l.push_back("fourth"); });
      });
  std::vector<std::string> log;
  m.lock([&](auto& l) { log = l; });
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "fourth"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"first released", "second released"}));
}

TEST(AsyncMutex, ExcludesAcrossThreadsAndLosesNoWaiter) {
  struct Counter {
    int value = 0;
    int inside = 0;
  };
  AsyncMutex<Counter> m;
  std::atomic<int> overlaps{0};
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i)
        m.lock([&](Counter& c) {
          // inside counts the callbacks currently holding the mutex, so any value other than 1
          // after the increment means two ran at once.
          if (++c.inside != 1) ++overlaps;
          ++c.value;
          --c.inside;
        });
    });
  for (auto& th : threads) th.join();
  int value = 0;
  m.lock([&](Counter& c) { value = c.value; });
  EXPECT_EQ(value, 80000);
  EXPECT_EQ(overlaps.load(), 0);
}

}  // namespace
}  // namespace nivo::timer_v2
