#pragma once
// The page's five timer commands, each a thin async wrapper over TimerV2State.
#include "shell/dispatch.h"

namespace nivo::timer_v2 {

// Adds start_timer_v2, pause_timer_v2, resume_timer_v2, cancel_timer_v2 and
// get_timer_v2_state. The shell supplies the managed TimerV2State (as the
// parameter "state") and the calling page's application handle.
void register_timer_v2_commands(shell::CommandTable& table);

}  // namespace nivo::timer_v2
