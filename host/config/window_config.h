#pragma once
#include "identity.h"
#include "shell/platform/app_context.h"

namespace nivo::config {

// The label of the program's only window.
inline constexpr const char* kMainWindow = "main";

// The main window, the program's only one. Everything not set here is the
// shell's default; a minimum equal to the maximum keeps the size fixed.
inline shell::WindowConfig main_window_config() {
  shell::WindowConfig w;
  w.label = kMainWindow;
  w.url = "index.html";
  w.title = kProductName;
  w.width = w.min_width = w.max_width = 448;
  w.height = w.min_height = w.max_height = 400;
  return w;
}

}  // namespace nivo::config
