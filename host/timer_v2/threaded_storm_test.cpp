// The engine on a runtime with two threads and a clock sped up a thousand
// times: commands race the ticks for real. The page must still see an
// event stream that a single countdown could have produced.
#include <gtest/gtest.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <future>
#include <random>
#include <thread>

#include "emit.h"
#include "loop_test_seam.h"
#include "timer_loop.h"
#include "timer_test_harness.h"

namespace nivo::timer_v2::testing {
namespace {

class TwoThreadRuntime final : public shell::Runtime {
 public:
  TwoThreadRuntime() {
    for (auto& t : threads_) t = std::thread([this] { io_.run(); });
  }
  // Pending handlers hold application handles and so this runtime: stop the
  // threads from the test, not from whichever thread drops the last handle.
  void shut_down() {
    work_.reset();
    io_.stop();
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  void spawn(Task task) override { asio::post(io_, std::move(task)); }
  std::shared_ptr<shell::Sleep> sleep(shell::Millis duration, Task then) override {
    auto s = std::make_shared<StrandSleep>(io_);
    s->timer.expires_after(std::chrono::microseconds(duration.count()));  // 1 s becomes 1 ms
    s->timer.async_wait([s, then = std::move(then)](const asio::error_code& ec) {
      if (!ec) then();
    });
    return s;
  }

 private:
  // The timer is touched only on its strand, whichever thread cancels.
  struct StrandSleep final : shell::Sleep, std::enable_shared_from_this<StrandSleep> {
    explicit StrandSleep(asio::io_context& io) : timer(asio::make_strand(io)) {}
    void cancel() override {
      asio::post(timer.get_executor(), [self = weak_from_this()] {
        if (auto s = self.lock()) s->timer.cancel();
      });
    }
    asio::steady_timer timer;
  };
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  std::thread threads_[2];
};

// Checks each event against the one before it, as the page receives them.
struct StreamChecker {
  std::mutex mutex;
  Json last = snapshot_json({});
  std::uint64_t newest_loop = 0;  // ids only grow: a newer loop is a newer countdown
  std::uint64_t current_loop = 0;
  bool loop_expected = false;  // a running update from a command was the last word
  int loop_events = 0;
  int command_events = 0;

  void on_event(std::uint64_t emitter, const std::string& name, const std::string& payload) {
    std::lock_guard guard(mutex);
    if (name == kCompletedEvent) {
      EXPECT_EQ(last["status"], "completed");
      return;
    }
    const Json now = Json::parse(payload);
    if (emitter == 0) {
      ++command_events;
      loop_expected = now["status"] == "running";
      if (loop_expected) current_loop = 0;  // the next loop event must come from a newer loop
    } else {
      ++loop_events;
      ASSERT_TRUE(loop_expected) << "tick after " << last.dump();
      if (current_loop == 0) {
        EXPECT_GT(emitter, newest_loop) << "an older loop spoke after a newer countdown began";
        current_loop = emitter;
      }
      EXPECT_EQ(emitter, current_loop);
      EXPECT_EQ(now["totalMinutes"], last["totalMinutes"]);
      EXPECT_EQ(now["remainingSeconds"].get<std::uint64_t>() + 1, last["remainingSeconds"].get<std::uint64_t>())
          << last.dump() << " then " << now.dump();
      newest_loop = std::max(newest_loop, emitter);
      loop_expected = now["status"] == "running";
    }
    last = now;
  }
};

thread_local std::uint64_t emitting_loop = 0;

TEST(TimerThreadedStorm, EventStreamStaysThatOfOneCountdown) {
  auto runtime = std::make_shared<TwoThreadRuntime>();
  auto core = std::make_shared<shell::AppCore>();
  core->runtime = runtime;
  shell::AppHandle app(core);
  auto state = std::make_shared<TimerV2State>();
  StreamChecker checker;
  timer_loop_test_seam().before_emit = [](std::uint64_t id) { emitting_loop = id; };
  // Widen the window between a tick's release and its emit, where the other
  // thread's command can stop the loop.
  timer_loop_test_seam().after_release = [](std::uint64_t) {
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  };
  core->events.add_listener([&](const std::string& name, const std::string& payload) {
    checker.on_event(emitting_loop, name, payload);
    if (name == kCompletedEvent || payload.find("\"completed\"") == std::string::npos) emitting_loop = 0;
    return Status::success();
  });

  // At least a thousand commands, and more until the ticks have raced them
  // often enough, however fast this machine (or sanitizer) runs.
  const auto loop_events = [&checker] {
    std::lock_guard guard(checker.mutex);
    return checker.loop_events;
  };
  std::mt19937 rng(7);
  for (int i = 0; i < 1000 || (loop_events() <= 100 && i < 100000); ++i) {
    const unsigned roll = rng() % 4;
    runtime->spawn([state, app, roll] {
      switch (roll) {
        case 0: state->start(app, 1, PeriodKind::Focus, {}); break;
        case 1: state->pause(app, {}); break;
        case 2: state->resume(app, {}); break;
        default: state->cancel(app, {}); break;
      }
    });
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
  }
  std::promise<void> drained;
  state->cancel(app, [&](const Status&) { drained.set_value(); });
  drained.get_future().wait();
  runtime->shut_down();
  core->runtime.reset();  // the handlers still queued refer back to the core
  timer_loop_test_seam() = {};
  std::lock_guard guard(checker.mutex);
  EXPECT_GT(checker.loop_events, 100);  // the ticks did race the commands
  EXPECT_GT(checker.command_events, 100);
}

}  // namespace
}  // namespace nivo::timer_v2::testing
