#pragma once
#include <string>

namespace nivo::shell {

struct WindowEvent {
  // Shown and Hidden: the window has appeared on screen or left it (hidden,
  // not minimised).
  enum class Kind { CloseRequested, Focused, Unfocused, Moved, Resized, Destroyed, Shown, Hidden };
  std::string label;
  Kind kind = Kind::CloseRequested;
  // For CloseRequested: set by a handler to keep the window open.
  bool prevent_close = false;
};

}  // namespace nivo::shell
