#pragma once
#include <cstdint>
#include <functional>

#include "../error.h"

namespace nivo::shell {

// Modifier bits of a global shortcut. `Super` is the platform's command key:
// ⌘ on macOS, the Super (logo) key on Linux.
enum Modifier : std::uint8_t { None = 0, Shift = 1, Control = 2, Alt = 4, Super = 8 };

// Physical keys, by their position on the keyboard (W3C key codes).
enum class KeyCode { KeyE };

struct Shortcut {
  std::uint8_t modifiers = Modifier::None;
  KeyCode key = KeyCode::KeyE;
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

enum class ShortcutState { Pressed, Released };

using ShortcutHandler = std::function<void(const Shortcut&, ShortcutState)>;

// The system-wide hot-key service. Called on the main thread only; the
// handler is called there too.
class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  // Fails when the system refuses the combination, e.g. another program holds it.
  virtual Status register_shortcut(const Shortcut& shortcut) = 0;
};

}  // namespace nivo::shell
