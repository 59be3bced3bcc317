/*
 * Lets a hidden page skip ticks it would never see: offer() holds an event back only when the page
 * is hidden and the named rule says it makes the event before it redundant, and delivers
 * everything else at once. A held event is always delivered before anything later, on showing, or
 * on an explicit flush(); forget() starts afresh for a new document.
 */
#include "page_delivery_gate.h"

#include <utility>

namespace nivo::shell {

PageDeliveryGate::PageDeliveryGate(PageDelivery deliver, HoldRules rules)
    : deliver_(std::move(deliver)), rules_(std::move(rules)) {}

void PageDeliveryGate::offer(const std::string& event, const std::string& payload) {
  const auto rule = rules_.find(event);
  // Holds only if hidden, a rule exists, the last offered event has the same name, and the rule
  // lets this payload replace it. Hidden, "a2" then "a3": "a3" overwrites the held "a2".
  const bool may_wait = !shown_ && rule != rules_.end() && previous_ && previous_->event == event &&
                        rule->second(previous_->payload, payload);
  // Updated even when delivering, so the first event after hiding compares against the last one
  // shown.
  previous_ = Held{event, payload};
  if (may_wait) {
    held_ = previous_;
    return;
  }
  // Flushing first keeps order: a held "tick:a2" reaches the page before the "done:x" that could
  // not wait.
  flush();
  deliver(event, payload);
}

void PageDeliveryGate::set_shown(bool shown) {
  shown_ = shown;
  if (shown) flush();
}

void PageDeliveryGate::flush() {
  if (!held_) return;
  Held held = std::move(*held_);
  held_.reset();
  deliver(held.event, held.payload);
}

void PageDeliveryGate::forget() {
  held_.reset();
  previous_.reset();
}

void PageDeliveryGate::deliver(const std::string& event, const std::string& payload) {
  if (deliver_) deliver_(event, payload);
}

}  // namespace nivo::shell
