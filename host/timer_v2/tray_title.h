#pragma once
// Where the countdown writes its text for the tray icon. The program
// provides it as managed state; the engine never learns what a tray is,
// and works without one.
#include <functional>
#include <string>

namespace nivo::timer_v2 {

struct TrayTitle {
  // Any thread; never waits and never fails to its caller.
  std::function<void(const std::string& title)> set;
};

}  // namespace nivo::timer_v2
