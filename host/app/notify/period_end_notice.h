#pragma once
// The desktop notification that a period has ended, for when the user is
// not looking at the window: after focus it is time for a break, after a
// rest it is back to work.
#include "base/error.h"
#include "shell/app.h"
#include "shell/platform/notifier.h"
#include "timer_v2/period_end.h"

namespace nivo::app {

// Summary, body and sound for a finished period; no action.
shell::Notification period_end_notification(const timer_v2::CompletedPeriod& period);

// Whether the user would miss the end in the window itself: it is hidden,
// minimised, behind another program's window, gone, or cannot say.
bool user_is_elsewhere(const shell::AppHandle& app);

// Gives the engine its period-end hook: when the user is elsewhere, the
// notification goes out, and clicking it brings the window forward as the
// tray icon does. Main thread, once.
Status setup_period_end_notice(const shell::AppHandle& app);

}  // namespace nivo::app
