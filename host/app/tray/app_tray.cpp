#include "app_tray.h"

#include "app/window/main_window.h"
#include "config/default_icon.h"
#include "config/window_config.h"
#include "timer_v2/tray_title.h"
#include "tray_menu.h"

namespace nivo::app {

AppTray::AppTray(std::shared_ptr<shell::Tray> tray, shell::MainThread& main_thread)
    : tray_(std::move(tray)), main_thread_(&main_thread) {}

Result<std::shared_ptr<AppTray>> AppTray::create(const shell::AppHandle& app) {
  shell::Platform* platform = app.platform();
  if (!platform) return Result<std::shared_ptr<AppTray>>::failure("no desktop back end to show a tray icon");

  // The program keeps the tray in its state, so the tray's handlers hold the
  // program weakly: a strong hold would keep both alive past the program's end.
  const shell::WeakAppHandle weak(app);
  shell::TrayOptions options;
  options.icon = config::default_window_icon();
  options.on_event = [weak](const shell::TrayEvent& event) {
    if (auto live = weak.lock()) on_tray_event(*live, event);
  };
  options.menu = current_tray_menu(app);
  options.on_menu_item = [weak](int id) {
    if (auto live = weak.lock()) on_tray_menu_item(*live, id);
  };
  options.on_menu_opening = [weak] {
    auto live = weak.lock();
    if (!live) return;
    if (auto holder = live->try_state<AppTray>()) holder->refresh_menu(*live);
  };

  auto tray = platform->create_tray(std::move(options));
  if (!tray.ok()) return Result<std::shared_ptr<AppTray>>::failure(tray.error());
  return std::make_shared<AppTray>(tray.value(), platform->main_thread());
}

void AppTray::set_title(const std::string& title) const {
  // The countdown sets a title every tick and sleeps only afterwards, so
  // waiting here would add the main thread's round trip (about half a
  // millisecond) to every second. Titles still reach the icon in order.
  main_thread_->run([tray = tray_, title] { (void)tray->set_title(title); });
}

void AppTray::refresh_menu(const shell::AppHandle& app) const { (void)tray_->set_menu(current_tray_menu(app)); }

bool is_reveal_click(const shell::TrayEvent& event) {
  return event.kind == shell::TrayEvent::Kind::Click && event.button == shell::MouseButton::Left &&
         event.state == shell::ButtonState::Up;
}

void on_tray_event(const shell::AppHandle& app, const shell::TrayEvent& event) {
  if (is_reveal_click(event)) reveal_main_window(app);
}

void on_tray_window_event(const shell::AppHandle& app, const shell::WindowEvent& event) {
  if (event.label != config::kMainWindow) return;
  if (event.kind != shell::WindowEvent::Kind::Shown && event.kind != shell::WindowEvent::Kind::Hidden) return;
  if (auto holder = app.try_state<AppTray>()) holder->refresh_menu(app);
}

Status setup_tray(const shell::AppHandle& app) {
  auto tray = AppTray::create(app);
  if (!tray.ok()) return tray.status();
  if (!app.manage(tray.value())) return Status::failure("the tray icon has been set up already");
  auto title = std::make_shared<timer_v2::TrayTitle>();
  title->set = [holder = tray.value()](const std::string& text) { holder->set_title(text); };
  if (!app.manage(title)) return Status::failure("the tray title has been set up already");
  return Status::success();
}

}  // namespace nivo::app
