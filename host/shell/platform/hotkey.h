#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"
#include "base/os.h"

namespace nivo::shell {

// Modifier keys of a global shortcut, combined with `|`. `Super` is the
// platform's command key: ⌘ on macOS, the Super (logo) key on Linux. No
// modifier at all is `ModifierSet{}`.
enum class Modifier : std::uint8_t { Shift = 1, Control = 2, Alt = 4, Super = 8 };

class ModifierSet {
 public:
  constexpr ModifierSet() = default;
  constexpr ModifierSet(Modifier m)
      : bits_(std::uint8_t(m)) {}  // NOLINT(google-explicit-constructor): one key is a set
  constexpr bool has(Modifier m) const { return (bits_ & std::uint8_t(m)) != 0; }
  constexpr std::uint8_t bits() const { return bits_; }
  friend constexpr ModifierSet operator|(ModifierSet a, ModifierSet b) { return ModifierSet(a.bits_ | b.bits_); }
  friend constexpr bool operator==(ModifierSet, ModifierSet) = default;

 private:
  constexpr explicit ModifierSet(unsigned bits) : bits_(std::uint8_t(bits)) {}
  std::uint8_t bits_ = 0;
};

constexpr ModifierSet operator|(Modifier a, Modifier b) { return ModifierSet(a) | ModifierSet(b); }

// Physical keys, by their position on the keyboard (named as W3C key codes).
enum class PhysicalKey { KeyE };

struct Shortcut {
  ModifierSet modifiers;
  PhysicalKey key = PhysicalKey::KeyE;
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

enum class ShortcutState { Pressed, Released };

using ShortcutHandler = std::function<void(const Shortcut&, ShortcutState)>;

// How a desktop's own shortcut settings list a shortcut that the program
// asks for. The desktop keeps the user's choice of keys under `id`, so it
// stays the same from run to run.
struct ShortcutName {
  std::string id;
  std::string description;
};

// The outcome of one registration: the keys as the system names them
// ("Super+E", or whatever the user chose in the desktop's settings), or why
// no keys are bound. Given once when the system has answered, and again
// each time the user changes the keys in the desktop's settings.
using ShortcutBound = std::function<void(Result<std::string> trigger)>;

// The system-wide hot-key service. Called on the main thread only; the
// handler and `ShortcutBound` are called there too.
class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  // `shortcut` is the preferred combination. Some systems answer at once,
  // others only after asking the desktop (and maybe the user); `bound`
  // may run before this returns. It reports a failure when the system
  // refuses the combination, e.g. another program holds it.
  virtual void register_shortcut(const Shortcut& shortcut, const ShortcutName& name, ShortcutBound bound) = 0;
  // Gives every key back to the system, once, at an orderly exit, while
  // the display and the bus still stand; no handler runs after it.
  virtual void release() = 0;
};

// The combination as people write it: "Super+Shift+E" ("⌘+Shift+E" on macOS).
inline std::string describe_shortcut(const Shortcut& shortcut) {
  std::string text;
  if (shortcut.modifiers.has(Modifier::Super)) (text += os::system_modifier_name()) += "+";
  if (shortcut.modifiers.has(Modifier::Control)) text += "Ctrl+";
  if (shortcut.modifiers.has(Modifier::Alt)) text += "Alt+";
  if (shortcut.modifiers.has(Modifier::Shift)) text += "Shift+";
  switch (shortcut.key) {
    case PhysicalKey::KeyE: text += "E"; break;
  }
  return text;
}

}  // namespace nivo::shell
