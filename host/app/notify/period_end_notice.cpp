/*
 * Builds the desktop notification for a finished focus or rest period, and installs a period-end
 * hook that sends it only when the main window is not both visible and focused. The hook may be
 * called off the main thread, so it queues its work there. That work re-checks that the
 * application still lives, builds the text, and attaches a click action that reveals the main
 * window. The hook is managed as application state, so a second setup is refused.
 */
#include "period_end_notice.h"

#include <memory>
#include <string>

#include "app/window/main_window.h"
#include "config/window_config.h"

namespace nivo::app {

namespace {

// Only exactly 1 takes the singular: 1 gives "1 minute", while 0 and 30 give "0 minutes" and "30
// minutes".
std::string minutes_text(std::uint64_t minutes) {
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace

shell::Notification period_end_notification(const timer_v2::CompletedPeriod& period) {
  shell::Notification notification;
  notification.sound = "complete";
  if (period.kind == timer_v2::PeriodKind::Rest) {
    notification.summary = "Rest complete";
    notification.body = minutes_text(period.minutes) + " of rest done: back to work.";
  } else {
    notification.summary = "Focus period complete";
    notification.body = minutes_text(period.minutes) + " of focus done: time for a break.";
  }
  return notification;
}

bool user_is_elsewhere(const shell::AppHandle& app) {
  auto window = app.window(config::kMainWindow);
  if (!window) return true;
  const auto visible = window->is_visible();
  const auto focused = window->is_focused();
  // A failed query counts the same as a hidden or unfocused window, so an error leads to a
  // notification rather than silence.
  return !visible.ok() || !visible.value() || !focused.ok() || !focused.value();
}

Status setup_period_end_notice(const shell::AppHandle& app) {
  auto hook = std::make_shared<timer_v2::PeriodEnd>();
  // The hook holds the application weakly and does nothing once it is gone.
  hook->notify = [weak = shell::WeakAppHandle(app)](const timer_v2::CompletedPeriod& period) {
    auto app = weak.lock();
    if (!app) return;
    // Queued ahead of the completed event, so the page's own reaction (it
    // brings the window back after focus) cannot hide that the user was away.
    app->run_on_main_thread([weak, period] {
      auto app = weak.lock();
      // Visibility and focus are read here, in the queued main-thread work, not in the caller's
      // thread.
      if (!app || !app->platform() || !user_is_elsewhere(*app)) return;
      shell::Notification notification = period_end_notification(period);
      notification.on_default_action = [weak] {
        if (auto app = weak.lock()) reveal_main_window(*app);
      };
      app->platform()->notifier().send(std::move(notification));
    });
  };
  // manage refuses a second PeriodEnd, which is what makes a repeated setup fail.
  if (!app.manage(hook)) return Status::failure("the period-end notice has been set up already");
  return Status::success();
}

}  // namespace nivo::app
