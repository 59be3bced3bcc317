#include "show_hide_shortcut.h"

#include <iostream>

#include "app/tray/reveal_main_window.h"

namespace nivo::app {

void on_show_hide_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut,
                           shell::ShortcutState state) {
  if (shortcut != kShowHideShortcut || state != shell::ShortcutState::Pressed) return;
  auto window = app.window(kMainWindow);
  if (!window) return;

  auto visible = window->is_visible();
  if (!visible.ok()) {
    std::cerr << "failed to read window visibility, forcing show: " << visible.error() << std::endl;
  } else if (visible.value()) {
    app.post_to_main([app] {
      if (auto w = app.window(kMainWindow)) (void)w->hide();
    });
    return;
  }
  reveal_main_window(app);
}

Status setup_shortcut(const shell::AppHandle& app) {
  shell::Platform* platform = app.platform();
  if (!platform) return Error("no desktop back end to register the global hot key with");

  auto service = platform->create_global_shortcuts(
      [app](const shell::Shortcut& shortcut, shell::ShortcutState state) {
        on_show_hide_shortcut(app, shortcut, state);
      });
  if (!service.ok()) return service.error();
  if (!app.manage(service.value())) return Error("the global-shortcut service has been set up already");
  return service.value()->register_shortcut(kShowHideShortcut);
}

}  // namespace nivo::app
