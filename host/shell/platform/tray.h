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

// One entry of the tray icon's menu. A host may keep the menu it read and
// take only changes to it, so an item keeps its id while its label changes.
struct TrayMenuItem {
  int id = 0;  // positive, unique within the menu
  std::string label;
  bool separator = false;  // a line between groups; its label is not shown
};

struct TrayOptions {
  RgbaImage icon;
  std::function<void(const TrayEvent&)> on_event;  // called on the main thread
  // The menu a right click opens; none when empty.
  std::vector<TrayMenuItem> menu;
  // The user picked the item with this id. Main thread.
  std::function<void(int id)> on_menu_item;
  // The menu is about to open: the last moment to bring its labels up to
  // date. Main thread; not every host says so.
  std::function<void()> on_menu_opening;
};

// A tray (menu-bar) icon. Called on the main thread only.
class Tray {
 public:
  virtual ~Tray() = default;
  // The text beside the icon; empty shows the bare icon.
  virtual Status set_title(const std::string& title) = 0;
  // Replaces the menu's entries; hosts that show it hear of the change.
  virtual Status set_menu(const std::vector<TrayMenuItem>& menu) = 0;
};

}  // namespace nivo::shell
