#pragma once
#include <string>

namespace nivo::shell {

struct WindowEvent {
  enum class Kind { CloseRequested, Focused, Unfocused, Moved, Resized, Destroyed };
  std::string label;
  Kind kind = Kind::CloseRequested;
  // For CloseRequested: set by a handler to keep the window open.
  bool prevent_close = false;
};

}  // namespace nivo::shell
