#include "asio_runtime.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

namespace nivo::shell {

struct AsioRuntime::Impl {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::thread thread;
};

namespace {

class AsioSleep final : public Sleep, public std::enable_shared_from_this<AsioSleep> {
 public:
  explicit AsioSleep(asio::io_context& io) : timer_(io) {}
  asio::steady_timer& timer() { return timer_; }
  // Timers belong to the runtime thread; cancel there so no lock is needed.
  void cancel() override {
    asio::post(timer_.get_executor(), [self = weak_from_this()] {
      if (auto s = self.lock()) s->timer_.cancel();
    });
  }

 private:
  asio::steady_timer timer_;
};

}  // namespace

AsioRuntime::AsioRuntime() : impl_(std::make_shared<Impl>()) {
  impl_->thread = std::thread([impl = impl_] {
    pthread_setname_np(pthread_self(), "nivo-runtime");
    // The countdown sleeps a plain second after each tick, so every bit of
    // wake-up lateness adds up; ask the kernel not to batch our timers.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    impl->io.run();
  });
}

AsioRuntime::~AsioRuntime() {
  impl_->work.reset();
  impl_->io.stop();
  if (!impl_->thread.joinable()) return;
  // The last reference may be dropped by a task on the runtime thread
  // itself; that thread cannot wait for itself, so it is left to finish.
  if (impl_->thread.get_id() == std::this_thread::get_id()) {
    impl_->thread.detach();
    return;
  }
  impl_->thread.join();
}

void AsioRuntime::spawn(Task task) { asio::post(impl_->io, std::move(task)); }

std::shared_ptr<Sleep> AsioRuntime::sleep(Millis duration, Task then) {
  using Clock = std::chrono::steady_clock;
  // The kernel wakes a sleeping thread a little late (about 0.1 ms here), and
  // the countdown's plain sleeps add that up every second. So wake a little
  // early and wait out the last stretch here: a sleep lasts what it was asked.
  constexpr auto kWakeMargin = std::chrono::microseconds(300);
  const auto due = Clock::now() + duration;
  auto s = std::make_shared<AsioSleep>(impl_->io);
  s->timer().expires_at(due - std::min<Clock::duration>(kWakeMargin, duration));
  s->timer().async_wait([s, due, then = std::move(then)](const asio::error_code& ec) {
    if (ec) return;
    while (Clock::now() < due) std::this_thread::yield();
    then();
  });
  return s;
}

}  // namespace nivo::shell
