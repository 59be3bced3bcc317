/*
 * Answers a close request by hiding the main window and setting the event's prevent_close flag;
 * other kinds pass untouched.
 */
#include "close_rule.h"

namespace nivo::app {

void on_window_event(const shell::AppHandle& app, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
  if (auto main = app.window("main")) (void)main->hide();
  event.prevent_close = true;
}

}  // namespace nivo::app
