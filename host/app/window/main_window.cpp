/*
 * Drives the main window from any thread: run_step hands the app a main-thread task that looks the
 * window up by label and calls one Window method, dropping its Status. Toggle reads visibility to
 * choose hide or reveal, and the close handler turns a close request into a hide.
 */
#include "main_window.h"

#include "base/log.h"
#include "config/window_config.h"

namespace nivo::app {

namespace {

using Step = Status (shell::Window::*)();

void run_step(const shell::AppHandle& app, Step step) {
  // The handle is captured by copy, so a queued task never reads the caller's reference.
  app.run_on_main_thread([app, step] {
    if (auto window = app.window(config::kMainWindow)) (void)((*window).*step)();  // failures are ignored
  });
}

}  // namespace

void reveal_main_window(const shell::AppHandle& app) {
  run_step(app, &shell::Window::unminimize);
  run_step(app, &shell::Window::show);
  run_step(app, &shell::Window::set_focus);
}

void hide_main_window(const shell::AppHandle& app) { run_step(app, &shell::Window::hide); }

void toggle_main_window(const shell::AppHandle& app) {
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

void on_window_event(const shell::AppHandle& app, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested || event.label != config::kMainWindow) return;
  hide_main_window(app);
  event.prevent_close = true;
}

}  // namespace nivo::app
