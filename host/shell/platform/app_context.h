#pragma once
// What the shell needs from the program's built-in context to run it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tray.h"

namespace nivo::shell {

struct WindowConfig {
  std::string label;
  std::string url;  // page path, relative to the page origin
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;
  int max_width = 0, max_height = 0;  // 0: no limit
  bool visible = true;
  bool focus = true;
  bool decorations = true;
  bool resizable = true;
};

struct Asset {
  std::string content_type;
  std::string body;
};

// Whether window `window` may call `key` (the host's own commands always may).
using Permission = std::function<bool(std::string_view key, std::string_view window)>;

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  RgbaImage default_window_icon;
  // Answers a request of the page's origin; empty when nothing can answer.
  std::function<std::optional<Asset>(std::string_view path)> asset;
  Permission allowed;
};

}  // namespace nivo::shell
