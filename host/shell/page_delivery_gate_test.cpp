#include "page_delivery_gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nivo::shell {
namespace {

using testing::ElementsAreArray;

// "tick" may wait; a tick replaces the one before it when both payloads
// have the same first letter ("a1" and "a2" do, "a2" and "b3" do not).
HoldRules tick_rule() {
  return {{"tick", [](const std::string& previous, const std::string& next) { return previous[0] == next[0]; }}};
}

// A script of what happens to one page, one step a word: "tick:a1" or
// "done:x" offers an event, "hide", "show", "flush" (the page calls the
// host) and "forget" (a new document) act on the gate.
std::vector<std::string> run(const std::vector<std::string>& steps) {
  std::vector<std::string> delivered;
  PageDeliveryGate gate(
      [&](const std::string& event, const std::string& payload) { delivered.push_back(event + ":" + payload); },
      tick_rule());
  for (const std::string& step : steps) {
    if (step == "hide") gate.set_shown(false);
    else if (step == "show") gate.set_shown(true);
    else if (step == "flush") gate.flush();
    else if (step == "forget") gate.forget();
    else {
      const auto colon = step.find(':');
      gate.offer(step.substr(0, colon), step.substr(colon + 1));
    }
  }
  return delivered;
}

TEST(PageDeliveryGate, HoldsOnlyWhatTheNextEventReplacesAndHandsOverTheRestInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {"a shown page gets every event", {"tick:a1", "tick:a2", "tick:a3"}, {"tick:a1", "tick:a2", "tick:a3"}},
      {"hidden, only the newest of a run of ticks arrives, on showing",
       {"tick:a1", "hide", "tick:a2", "tick:a3", "tick:a4", "show"},
       {"tick:a1", "tick:a4"}},
      {"showing with nothing waiting delivers nothing", {"tick:a1", "hide", "show"}, {"tick:a1"}},
      {"a tick that changes kind arrives at once, after the one waiting",
       {"tick:a1", "hide", "tick:a2", "tick:a3", "tick:b4", "tick:b5", "show"},
       {"tick:a1", "tick:a3", "tick:b4", "tick:b5"}},
      {"another event arrives at once, after the tick waiting",
       {"tick:a1", "hide", "tick:a2", "done:x", "tick:a3", "show"},
       {"tick:a1", "tick:a2", "done:x", "tick:a3"}},
      {"the first event a page gets is never held", {"hide", "tick:a1", "tick:a2", "show"}, {"tick:a1", "tick:a2"}},
      {"a call from the page takes the waiting tick first",
       {"tick:a1", "hide", "tick:a2", "tick:a3", "flush", "tick:a4", "tick:a5", "show"},
       {"tick:a1", "tick:a3", "tick:a5"}},
      {"a new document drops what waited for the old one and starts afresh",
       {"tick:a1", "hide", "tick:a2", "forget", "tick:a3", "tick:a4", "show"},
       {"tick:a1", "tick:a3", "tick:a4"}},
      {"events without a rule never wait", {"done:x", "hide", "done:x", "done:x"}, {"done:x", "done:x", "done:x"}},
      {"hidden again after showing, the run starts from the last tick shown",
       {"tick:a1", "hide", "tick:a2", "show", "tick:a3", "hide", "tick:a4", "tick:a5", "show"},
       {"tick:a1", "tick:a2", "tick:a3", "tick:a5"}},
  };
  for (const Case& c : cases) EXPECT_THAT(run(c.steps), ElementsAreArray(c.delivered)) << c.what;
}

}  // namespace
}  // namespace nivo::shell
