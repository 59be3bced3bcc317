#pragma once
#include <string>

#include "base/error.h"

namespace nivo::shell {

// A native window. Called on the main thread only.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
  // The window's shown state: a shown window covered by others is visible,
  // a hidden or minimised one is not.
  virtual Result<bool> is_visible() const = 0;
  // Whether the window is the one the keyboard types into.
  virtual Result<bool> is_focused() const = 0;
};

}  // namespace nivo::shell
