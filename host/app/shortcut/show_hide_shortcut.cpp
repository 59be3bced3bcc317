#include "show_hide_shortcut.h"

#include "app/window/main_window.h"
#include "base/log.h"
#include "config/window_config.h"

namespace nivo::app {

void on_show_hide_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut, shell::ShortcutState state) {
  if (shortcut != kShowHideShortcut || state != shell::ShortcutState::Pressed) return;
  auto window = app.window(config::kMainWindow);
  if (!window) return;

  auto visible = window->is_visible();
  if (!visible.ok()) {
    log_line("failed to read window visibility, forcing show: " + visible.error());
  } else if (visible.value()) {
    hide_main_window(app);
    return;
  }
  reveal_main_window(app);
}

Status setup_shortcut(const shell::AppHandle& app) {
  shell::Platform* platform = app.platform();
  if (!platform) return Status::failure("no desktop back end to register the global hot key with");

  auto service = platform->create_global_shortcuts([app](const shell::Shortcut& shortcut, shell::ShortcutState state) {
    on_show_hide_shortcut(app, shortcut, state);
  });
  if (!service.ok()) return service.status();
  if (!app.manage(service.value())) return Status::failure("the global-shortcut service has been set up already");
  return service.value()->register_shortcut(kShowHideShortcut);
}

}  // namespace nivo::app
