/*
 * Grabs global hot keys on X11 with passive grabs on the root window and turns matching key events
 * into Pressed and Released callbacks. X11GlobalShortcuts installs a GDK filter on the root window
 * when constructed. register_shortcut resolves the physical key and modifier mask, grabs it once
 * per lock-key state under an error trap, and stores a Grab. The filter matches events against the
 * stored grabs and uses each grab's down flag to swallow auto-repeat. release, also run at
 * destruction, removes the filter and ungrabs everything.
 */
#include "x11_hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

#include "main_thread.h"
#include "x11_user_time.h"

// Xlib's `Status` macro would hide the host's own Status type.
#undef Status

namespace nivo::shell::gtk {

namespace {

// Alt is taken as Mod1 and Super as Mod4, and the filter compares events against exactly this
// mask.
unsigned x11_modifiers(ModifierSet modifiers) {
  unsigned mask = 0;
  if (modifiers.has(Modifier::Shift)) mask |= ShiftMask;
  if (modifiers.has(Modifier::Control)) mask |= ControlMask;
  if (modifiers.has(Modifier::Alt)) mask |= Mod1Mask;
  if (modifiers.has(Modifier::Super)) mask |= Mod4Mask;
  return mask;
}

// The key at a position of the keyboard, whatever the layout: XKB names
// keys by position ("AD03" is the third key of the top letter row, E on
// QWERTY). Falls back to the key that types the letter.
KeyCode physical_keycode(Display* display, PhysicalKey key) {
  const char* position = nullptr;
  KeySym fallback = NoSymbol;
  switch (key) {
    // Each PhysicalKey sets both its XKB position name and the keysym to use when no key carries
    // that name.
    case PhysicalKey::KeyE: position = "AD03", fallback = XK_e; break;
  }
  if (XkbDescPtr xkb = XkbGetMap(display, 0, XkbUseCoreKbd)) {
    KeyCode found = 0;
    // Key names are fetched separately from the map; when they are absent the search is skipped
    // and the keysym fallback is used.
    if (XkbGetNames(display, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys) {
      // The loop stops at the first matching keycode. XKB key names are fixed-width arrays, hence
      // strncmp with XkbKeyNameLength.
      for (int code = xkb->min_key_code; code <= xkb->max_key_code && !found; ++code)
        if (std::strncmp(xkb->names->keys[code].name, position, XkbKeyNameLength) == 0) found = KeyCode(code);
    }
    // Frees the map and its names together, whether or not a key was found.
    XkbFreeKeyboard(xkb, 0, True);
    if (found) return found;
  }
  // A keycode of 0 here means no key types the letter; grab_keys reports that as a failure.
  return XKeysymToKeycode(display, fallback);
}

// The modifier bit that Num Lock sets, so grabs can ignore it.
unsigned numlock_mask(Display* display) {
  unsigned mask = 0;
  const KeyCode numlock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  // Scans all eight modifier rows for Num Lock's keycode, and the last row holding it wins. With
  // no Num Lock keycode the loop does not run and the mask stays 0.
  for (int mod = 0; mod < 8 && numlock; ++mod)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[mod * map->max_keypermod + k] == numlock) mask = 1u << mod;
  XFreeModifiermap(map);
  return mask;
}

class X11GlobalShortcuts final : public GlobalShortcuts {
 public:
  X11GlobalShortcuts(GdkDisplay* display, ShortcutHandler handler)
      : display_(display),
        xdisplay_(GDK_DISPLAY_XDISPLAY(display)),
        root_(gdk_get_default_root_window()),
        handler_(std::move(handler)) {
    // A held key then repeats as presses without releases in between, which
    // the filter ignores: one press toggles once.
    Bool supported = False;
    // Without this, X sends a release before each repeated press, so a held key would toggle again
    // on every repeat.
    XkbSetDetectableAutoRepeat(xdisplay_, True, &supported);
    // The filter receives `this` as a raw pointer, so release must remove the filter before the
    // object goes away.
    gdk_window_add_filter(root_, &X11GlobalShortcuts::filter, this);
  }

  ~X11GlobalShortcuts() override { release(); }

  void release() override {
    require_main_thread(__func__);
    // Repeat calls, such as the destructor's after an explicit release, do nothing.
    if (released_) return;
    released_ = true;
    gdk_window_remove_filter(root_, &X11GlobalShortcuts::filter, this);
    // Errors from ungrabbing are trapped and ignored, so releasing raises no X error.
    gdk_x11_display_error_trap_push(display_);
    for (const Grab& g : grabs_) ungrab(g);
    gdk_x11_display_error_trap_pop_ignored(display_);
    grabs_.clear();
  }

  // The shortcut name is not used here. `bound` is called once, before returning, with either the
  // description or the failure.
  void register_shortcut(const Shortcut& shortcut, const ShortcutName&, ShortcutBound bound) override {
    require_main_thread(__func__);
    if (released_) {
      bound(Result<std::string>::failure("the program is quitting"));
      return;
    }
    Status grabbed = grab_keys(shortcut);
    if (grabbed.ok()) bound(describe_shortcut(shortcut));
    else bound(Result<std::string>::failure(grabbed));
  }

 private:
  struct Grab {
    Shortcut shortcut;
    KeyCode keycode;
    unsigned modifiers;
    bool down;
  };

  Status grab_keys(const Shortcut& shortcut) {
    Grab grab{shortcut, physical_keycode(xdisplay_, shortcut.key), x11_modifiers(shortcut.modifiers), false};
    if (!grab.keycode)
      return Status::failure("cannot find the key of " + describe_shortcut(shortcut) + " on this keyboard");

    gdk_x11_display_error_trap_push(display_);
    // X matches modifier state exactly, so each lock-key state needs its own grab. Otherwise the
    // combination pressed with Caps Lock on would not be caught.
    for (unsigned extra : lock_variants())
      XGrabKey(xdisplay_, grab.keycode, grab.modifiers | extra, GDK_WINDOW_XID(root_), False, GrabModeAsync,
               GrabModeAsync);
    // Popping the trap waits for the server, so a failure of any of the grabs shows up here as a
    // nonzero code.
    const int error = gdk_x11_display_error_trap_pop(display_);
    if (error) {
      // Give back whatever part of the combination we did get.
      gdk_x11_display_error_trap_push(display_);
      // Ungrabs every variant, including those whose grab failed; errors from those are ignored.
      ungrab(grab);
      gdk_x11_display_error_trap_pop_ignored(display_);
      // BadAccess is the X error for a grab that another client already holds.
      if (error == BadAccess)
        return Status::failure("the key combination " + describe_shortcut(shortcut) +
                               " is already taken by another program");
      return Status::failure("cannot register the key combination " + describe_shortcut(shortcut) + " (X error " +
                             std::to_string(error) + ")");
    }
    grabs_.push_back(grab);
    return Status::success();
  }

  // Caps Lock and Num Lock must not stop the combination.
  std::vector<unsigned> lock_variants() const {
    // The Num Lock bit is read from the server on each call rather than cached.
    const unsigned num = numlock_mask(xdisplay_);
    // Two variants suffice when Num Lock has no modifier bit or shares Caps Lock's bit. Otherwise
    // four are needed: with Num Lock on Mod2, the masks are 0, Lock, Mod2 and Lock|Mod2.
    if (!num || num == LockMask) return {0, LockMask};
    return {0, LockMask, num, LockMask | num};
  }

  void ungrab(const Grab& g) const {
    for (unsigned extra : lock_variants()) XUngrabKey(xdisplay_, g.keycode, g.modifiers | extra, GDK_WINDOW_XID(root_));
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self_ptr) {
    auto* self = static_cast<X11GlobalShortcuts*>(self_ptr);
    const XEvent* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    // Lock bits and the other modifiers are masked off, so presses made with them still match the
    // same grab.
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

    for (Grab& g : self->grabs_) {
      if (event->xkey.keycode != g.keycode) continue;
      if (event->type == KeyPress) {
        // A press must match the modifiers exactly: Ctrl+Shift+E does not fire a Ctrl+E grab.
        if ((event->xkey.state & relevant) != g.modifiers) continue;
        if (g.down) return GDK_FILTER_REMOVE;  // auto-repeat
        g.down = true;
        // The event's server time is recorded as the user's action, so a window presented in
        // response carries it.
        note_user_action(std::uint32_t(event->xkey.time));
        self->emit(g.shortcut, ShortcutState::Pressed);
      } else {
        // Matched by key alone: the modifier may have been let go first.
        if (!g.down) continue;
        g.down = false;
        self->emit(g.shortcut, ShortcutState::Released);
      }
      // A matched event is removed so that GDK does not process it further.
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }

  void emit(const Shortcut& shortcut, ShortcutState state) {
    // The handler is called through a copy, and only when it is set.
    if (ShortcutHandler handler = handler_) handler(shortcut, state);
  }

  GdkDisplay* display_;
  Display* xdisplay_;
  GdkWindow* root_;
  ShortcutHandler handler_;
  // Holds only successful grabs; release walks this list to ungrab them.
  std::vector<Grab> grabs_;
  bool released_ = false;
};

}  // namespace

bool running_on_x11() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

Result<std::shared_ptr<GlobalShortcuts>> create_x11_global_shortcuts(ShortcutHandler handler) {
  GdkDisplay* display = gdk_display_get_default();
  // Checked before anything X-specific, because GDK_DISPLAY_XDISPLAY needs an X11 display.
  if (!running_on_x11())
    return Result<std::shared_ptr<GlobalShortcuts>>::failure("this display is not X11, so no key can be grabbed on it");
  return std::shared_ptr<GlobalShortcuts>(std::make_shared<X11GlobalShortcuts>(display, std::move(handler)));
}

}  // namespace nivo::shell::gtk
