/*
 * Reveals the main window by posting un-minimise, show and focus to the main thread as three
 * separate tasks, each of which looks the window up again.
 */
#include "reveal_main_window.h"

namespace nivo::app {

namespace {

using Step = Status (shell::Window::*)();

void post_step(const shell::AppHandle& app, Step step) {
  app.post_to_main([app, step] {
    if (auto window = app.window(kMainWindow)) (void)((*window).*step)();
  });
}

}  // namespace

void reveal_main_window(const shell::AppHandle& app) {
  post_step(app, &shell::Window::unminimize);
  post_step(app, &shell::Window::show);
  post_step(app, &shell::Window::set_focus);
}

}  // namespace nivo::app
