// Cost of one countdown tick on the host: the wake-up, the mutex, the
// count-down and copy, the JSON update to a listener, the tray title through
// a fake tray, and the next sleep. Prints figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/tray/app_tray.h"
#include "shell/app.h"
#include "shell/manual_runtime.h"
#include "shell/testing/fake_platform.h"
#include "timer_v2/emit.h"
#include "timer_v2/timer_v2_state.h"
#include "timer_v2/tray_title.h"

namespace {

using namespace nivo;

struct CountingTray final : shell::Tray {
  std::size_t bytes = 0;
  Status set_title(const std::string& title) override {
    bytes += title.size();
    return Status::success();
  }
  Status set_menu(const std::vector<shell::TrayMenuItem>&) override { return Status::success(); }
};

struct Engine {
  std::shared_ptr<shell::ManualRuntime> runtime = std::make_shared<shell::ManualRuntime>();
  std::shared_ptr<shell::AppCore> core = std::make_shared<shell::AppCore>();
  shell::AppHandle app{core};
  std::shared_ptr<CountingTray> tray = std::make_shared<CountingTray>();
  shell::testing::FakeMainThread main;  // the tick's thread counts as the main thread
  timer_v2::TimerV2State state;
  std::size_t payload_bytes = 0;

  Engine() {
    core->runtime = runtime;
    auto holder = std::make_shared<app::AppTray>(tray, main);
    auto title = std::make_shared<timer_v2::TrayTitle>();
    title->set = [holder](const std::string& text) { holder->set_title(text); };
    (void)app.manage(title);
    core->events.add_listener([this](const std::string&, const std::string& payload) {
      payload_bytes += payload.size();
      return Status::success();
    });
  }
};

void BM_Tick(benchmark::State& bench) {
  Engine e;
  // Long enough never to complete inside the benchmark.
  e.state.start(e.app, 307445734561825860ULL, nivo::timer_v2::PeriodKind::Focus, {});
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the benchmark library's loop variable
  for (auto _ : bench) e.runtime->advance(shell::Millis(1000));
  benchmark::DoNotOptimize(e.payload_bytes);
  bench.counters["ticks"] = double(bench.iterations());
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond);

// The reporting half alone: JSON payload serialised once, listener, title.
void BM_EmitSnapshot(benchmark::State& bench) {
  Engine e;
  timer_v2::TimerV2Snapshot s{30, 1800, timer_v2::TimerV2Status::Running};
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the benchmark library's loop variable
  for (auto _ : bench) {
    --s.remaining_seconds;
    timer_v2::emit_snapshot(e.app, s);
  }
  benchmark::DoNotOptimize(e.payload_bytes);
}
BENCHMARK(BM_EmitSnapshot)->Unit(benchmark::kMicrosecond);

// A start that replaces a running countdown: stop, emit, new loop.
void BM_StartReplacing(benchmark::State& bench) {
  Engine e;
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the benchmark library's loop variable
  for (auto _ : bench) {
    e.state.start(e.app, 30, nivo::timer_v2::PeriodKind::Focus, {});
    e.runtime->run_ready();
  }
}
BENCHMARK(BM_StartReplacing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
