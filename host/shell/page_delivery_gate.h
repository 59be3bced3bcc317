#pragma once
// The events on their way to one page. While its window is hidden nobody can
// see a value that ticks, so an event that only restates the one before it
// (same kind, newer figures) may wait, each newer copy taking the place of
// the one waiting; the page then does no work for ticks nobody sees.
//
// What the page sees is every event in order, less waiting copies that a
// newer one replaced before they went out. The waiting copy goes out before
// anything else reaches the page or the page reaches the host (an event, a
// reply, a call: so the page never applies it after an answer that is newer
// than it), and when the window is shown. Main thread only.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace nivo::shell {

// Whether `next`, coming right after `previous` (both payloads as JSON
// text, of the same event), leaves a page in the same state whether or not
// it saw `previous`: then `previous` may be left out.
using MayReplace = std::function<bool(const std::string& previous, const std::string& next)>;

// The events that may wait, by name.
using HoldRules = std::map<std::string, MayReplace>;

class PageDeliveryGate {
 public:
  PageDeliveryGate(PageDelivery deliver, HoldRules rules);

  void offer(const std::string& event, const std::string& payload);
  // A shown window gets the waiting event at once, and every later one.
  void set_shown(bool shown);
  // Hands over the waiting event, if any.
  void flush();
  // A new document listens to nothing yet: what was waiting for the old one is dropped.
  void forget();

 private:
  struct Held {
    std::string event;
    std::string payload;
  };

  void deliver(const std::string& event, const std::string& payload);

  PageDelivery deliver_;
  HoldRules rules_;
  // Nothing is held back until the window is known to be hidden.
  bool shown_ = true;
  std::optional<Held> held_;
  // The event last offered, held or not: what a holdable one would replace.
  std::optional<Held> previous_;
};

}  // namespace nivo::shell
