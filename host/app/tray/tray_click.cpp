/*
 * Decides which tray events reveal the main window and routes each tray event to that reveal.
 */
#include "tray_click.h"

#include "reveal_main_window.h"

namespace nivo::app {

bool is_reveal_click(const shell::TrayEvent& event) {
  return event.kind == shell::TrayEvent::Kind::Click && event.button == shell::MouseButton::Left &&
         event.state == shell::ButtonState::Up;
}

void on_tray_event(const shell::AppHandle& app, const shell::TrayEvent& event) {
  if (is_reveal_click(event)) reveal_main_window(app);
}

}  // namespace nivo::app
