/*
 * Registers the page's five timer commands as async entries in the shell's command table. Each
 * handler fetches the managed TimerV2State from the call and reads its arguments. It passes the
 * state a Done callback built by reply_to, which later resolves the page's request with null or
 * rejects it with the error text. The state query instead resolves with the snapshot's JSON.
 */
#include "commands.h"

#include <cstdint>

#include "timer_v2_state.h"

namespace nivo::timer_v2 {
namespace {

using shell::Invocation;
using shell::Responder;

// The optional "mode": "focus" (also when absent) or "rest".
PeriodKind kind_of(const Invocation& call) {
  const auto given = call.args.find("mode");
  // An absent mode and an explicit null both mean Focus. Any other value is read as a string and
  // mapped by period_kind_from, and unknown text is refused with the shell's invalid-args wording.
  if (given == call.args.end() || given->is_null()) return PeriodKind::Focus;
  const auto kind = period_kind_from(shell::arg<std::string>(call, "mode"));
  if (!kind)
    throw shell::CommandError(shell::invalid_args_text(call.command, "mode", "expected \"focus\" or \"rest\""));
  return *kind;
}

std::shared_ptr<TimerV2State> state_of(const Invocation& call) { return shell::managed<TimerV2State>(call, "state"); }

// Null on success, the error text otherwise.
TimerV2State::Done reply_to(const Responder& responder) {
  return [responder](const Status& outcome) {
    if (outcome.ok()) responder.resolve(nullptr);
    else responder.reject(outcome.error());
  };
}

}  // namespace

void register_timer_v2_commands(shell::CommandTable& table) {
  table.add_async("start_timer_v2", [](const Invocation& call, const Responder& responder) {
    auto state = state_of(call);
    const auto minutes = shell::arg<std::uint64_t>(call, "minutes");
    state->start(call.app, minutes, kind_of(call), reply_to(responder));
  });
  table.add_async("pause_timer_v2", [](const Invocation& call, const Responder& responder) {
    state_of(call)->pause(call.app, reply_to(responder));
  });
  table.add_async("resume_timer_v2", [](const Invocation& call, const Responder& responder) {
    state_of(call)->resume(call.app, reply_to(responder));
  });
  table.add_async("cancel_timer_v2", [](const Invocation& call, const Responder& responder) {
    state_of(call)->cancel(call.app, reply_to(responder));
  });
  table.add_async("get_timer_v2_state", [](const Invocation& call, const Responder& responder) {
    state_of(call)->snapshot([responder](TimerV2Snapshot s) { responder.resolve(snapshot_json(s)); });
  });
}

}  // namespace nivo::timer_v2
