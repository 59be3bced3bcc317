#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

namespace nivo::shell {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, row by row
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };

// What happened to the tray icon. Back ends report what they can see; on
// Linux a StatusNotifierItem host reports a primary activation as a left
// release and a context-menu request as a right release.
struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

struct TrayOptions {
  RgbaImage icon;
  std::function<void(const TrayEvent&)> on_event;  // called on the main thread
};

// A tray (menu-bar) icon. Called on the main thread only.
class Tray {
 public:
  virtual ~Tray() = default;
  // The text beside the icon; empty shows the bare icon.
  virtual Status set_title(const std::string& title) = 0;
};

}  // namespace nivo::shell
