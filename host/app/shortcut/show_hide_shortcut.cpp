#include "show_hide_shortcut.h"

#include <utility>

#include "app/window/main_window.h"
#include "base/log.h"

namespace nivo::app {

namespace {

// Standard error is where a terminal user looks, so it hears at every
// start; a program started from a launcher has none that anyone sees, so
// the desktop shows the same words, but only once for each reason.
void say_no_hot_key(const shell::AppHandle& app, const std::string& why, const NoticeRecord& notices) {
  const std::string text = missing_hot_key_text(why);
  log_line(text);
  if (notices.told(why)) return;
  if (shell::Platform* platform = app.platform()) platform->notifier().send({kNoHotKeySummary, text, "", nullptr});
  if (Status kept = notices.remember(why); !kept.ok())
    log_line("failed to note that the missing hot key was told: " + kept.error());
}

}  // namespace

void on_show_hide_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut, shell::ShortcutState state) {
  if (shortcut == kShowHideShortcut && state == shell::ShortcutState::Pressed) toggle_main_window(app);
}

std::string missing_hot_key_text(const std::string& why) {
  return describe_shortcut(kShowHideShortcut) + " will not show or hide nivo-timer: " + why +
         ". Use its tray icon instead, or set a key for it in your desktop's keyboard shortcut settings "
         "(a shortcut that runs nivo-timer brings its window forward).";
}

void register_shortcut_commands(shell::CommandTable& table) {
  table.add_sync("get_show_hide_shortcut", [](const shell::Invocation& call) -> Json {
    auto binding = call.app.try_state<ShowHideBinding>();
    const std::string trigger = binding ? binding->trigger() : std::string();
    if (trigger.empty()) return nullptr;
    return trigger;
  });
}

Status setup_shortcut(const shell::AppHandle& app, const NoticeRecord& notices) {
  shell::Platform* platform = app.platform();
  if (!platform) return Status::failure("no desktop back end to register the global hot key with");

  // Weakly: the service that keeps this handler is the application's own.
  auto service = platform->create_global_shortcuts(
      [weak = shell::WeakAppHandle(app)](const shell::Shortcut& shortcut, shell::ShortcutState state) {
        if (auto live = weak.lock()) on_show_hide_shortcut(*live, shortcut, state);
      });
  if (!service.ok()) {
    say_no_hot_key(app, service.error(), notices);
    return Status::success();
  }
  // Managed, so the binding (and a portal's session) lasts the whole run.
  auto binding = std::make_shared<ShowHideBinding>();
  if (!app.manage(service.value()) || !app.manage(binding))
    return Status::failure("the global-shortcut service has been set up already");
  // The first outcome is the start-up's news; later ones are the user
  // changing the keys in the desktop's settings, which the help dialog
  // follows without a word.
  service.value()->register_shortcut(
      kShowHideShortcut, kShowHideName,
      [weak = shell::WeakAppHandle(app), binding, notices, first = true](const Result<std::string>& bound) mutable {
        const bool news = std::exchange(first, false);
        binding->set(bound.ok() ? bound.value() : std::string());
        if (!news) return;
        if (bound.ok()) notices.forget();
        else if (auto live = weak.lock()) say_no_hot_key(*live, bound.error(), notices);
      });
  return Status::success();
}

}  // namespace nivo::app
