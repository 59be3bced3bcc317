#include "asio_runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "base/os.h"

namespace nivo::shell {

struct AsioRuntime::Impl {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::thread thread;
  // How late the kernel hands an expired timer back to this thread, in ns,
  // learnt from the last wake-ups (about 0.1 ms on bare metal, near 1 ms in
  // some virtual machines). The runtime thread writes it; a sleep may be
  // asked for from any thread.
  std::atomic<std::int64_t> wake_lateness_ns{300'000};
};

namespace {

// How far ahead of its lateness a timer is armed, and the most it is ever armed early.
constexpr std::chrono::nanoseconds kWakePad = std::chrono::microseconds(100);
constexpr std::chrono::nanoseconds kMaxWakeMargin = std::chrono::milliseconds(5);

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
    os::name_this_thread("nivo-runtime");
    // The countdown sleeps a plain second after each tick, so every bit of
    // wake-up lateness adds up; ask the kernel not to batch our timers.
    os::keep_timers_exact_on_this_thread();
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
  // The countdown's plain sleeps add up every bit of wake-up lateness. So arm
  // the timer as early as the thread has lately been woken late, plus a
  // little, and wait out the last stretch here: a sleep lasts what it was
  // asked, and the wait costs only the lateness's jitter.
  const auto due = Clock::now() + duration;
  const std::chrono::nanoseconds lateness(impl_->wake_lateness_ns.load(std::memory_order_relaxed));
  const auto margin = std::min<Clock::duration>({lateness + kWakePad, kMaxWakeMargin, duration});
  const auto armed = due - margin;
  auto s = std::make_shared<AsioSleep>(impl_->io);
  s->timer().expires_at(armed);
  s->timer().async_wait([s, armed, due, impl = impl_.get(), then = std::move(then)](const asio::error_code& ec) {
    if (ec) return;
    // A quarter of each new reading: one slow wake-up moves it little.
    const auto late = std::clamp<std::chrono::nanoseconds>(Clock::now() - armed, {}, kMaxWakeMargin);
    const std::int64_t before = impl->wake_lateness_ns.load(std::memory_order_relaxed);
    impl->wake_lateness_ns.store(before + (late.count() - before) / 4, std::memory_order_relaxed);
    while (Clock::now() < due) std::this_thread::yield();
    then();
  });
  return s;
}

}  // namespace nivo::shell
