#pragma once
#include <cstdint>
#include <functional>

#include "base/error.h"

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

// The system-wide hot-key service. Called on the main thread only; the
// handler is called there too.
class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  // Fails when the system refuses the combination, e.g. another program holds it.
  virtual Status register_shortcut(const Shortcut& shortcut) = 0;
};

}  // namespace nivo::shell
