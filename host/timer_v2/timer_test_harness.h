#pragma once
// Test harness: the timer engine on a manual clock, with a recording event
// listener, a recording tray title and the real command table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "shell/app.h"
#include "shell/dispatch.h"
#include "shell/manual_runtime.h"
#include "shell/testing/call.h"
#include "timer_v2_state.h"
#include "tray_title.h"

namespace nivo::timer_v2::testing {

using shell::testing::page_args;
using shell::testing::Reply;

// Every title the engine has written, in order.
struct RecordedTitles {
  std::vector<std::string> titles;
};

struct Event {
  std::string name;
  std::string payload;
  bool operator==(const Event&) const = default;
};

inline void PrintTo(const Event& e, std::ostream* os) { *os << e.name << " " << e.payload; }

// The update event as the page must receive it, byte for byte.
inline Event update(std::uint64_t total, std::uint64_t remaining, const std::string& status) {
  return {"timer_v2://update", "{\"totalMinutes\":" + std::to_string(total) + ",\"remainingSeconds\":" +
                                   std::to_string(remaining) + ",\"status\":\"" + status + "\"}"};
}
inline Event completed() { return {"timer_v2://completed", "null"}; }

// These tests count in one-second ticks; a test build must not pick up the
// shortened period meant for end-to-end runs (read once, at first use).
inline const bool kTickPeriodFromEnvironmentIgnored = (::unsetenv("NIVO_TICK_MS"), true);

inline Json minutes_arg(std::uint64_t minutes) { return page_args("{\"minutes\":" + std::to_string(minutes) + "}"); }

class TimerHarness {
 public:
  explicit TimerHarness(bool with_tray = true)
      : runtime(std::make_shared<shell::ManualRuntime>()), core(std::make_shared<shell::AppCore>()), app(core) {
    core->runtime = runtime;
    if (with_tray) {
      auto title = std::make_shared<TrayTitle>();
      title->set = [titles = tray](const std::string& text) { titles->titles.push_back(text); };
      EXPECT_TRUE(app.manage(title));
    }
    EXPECT_TRUE(app.manage(state));
    register_timer_v2_commands(commands);
    core->events.add_listener([this](const std::string& name, const std::string& payload) {
      events.push_back({name, payload});
      return emit_failure;
    });
  }

  // Sends a command as the page would and runs it to its end.
  Reply call(const std::string& command, Json args = Json::object()) {
    return shell::testing::call(commands, app, command, std::move(args), runtime.get());
  }

  void advance_seconds(int seconds) { runtime->advance(shell::Millis(1000LL * seconds)); }

  // The record as it is now (nothing else may hold the mutex).
  TimerV2Inner peek() const {
    std::optional<TimerV2Inner> copy;
    state->record()->lock([&](TimerV2Inner& r) { copy = r; });
    if (!copy) ADD_FAILURE() << "the timer mutex is held";
    return copy.value_or(TimerV2Inner{});
  }
  void poke(const TimerV2Inner& value) const {
    state->record()->lock([&](TimerV2Inner& r) { r = value; });
  }

  void clear() {
    events.clear();
    tray->titles.clear();
  }

  std::shared_ptr<shell::ManualRuntime> runtime;
  std::shared_ptr<shell::AppCore> core;
  shell::AppHandle app;
  std::shared_ptr<TimerV2State> state = std::make_shared<TimerV2State>();
  std::shared_ptr<RecordedTitles> tray = std::make_shared<RecordedTitles>();
  shell::CommandTable commands;
  std::vector<Event> events;
  Status emit_failure = Status::success();  // what the listener answers
};

}  // namespace nivo::timer_v2::testing
