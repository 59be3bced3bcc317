#pragma once
// The system-wide hot key that shows or hides the main window.
#include <mutex>
#include <string>

#include "base/error.h"
#include "notice_record.h"
#include "shell/app.h"
#include "shell/dispatch.h"
#include "shell/platform/hotkey.h"

namespace nivo::app {

// Super + the key in the E position (⌘ + E on macOS), whatever the layout.
inline constexpr shell::Shortcut kShowHideShortcut{shell::Modifier::Super, shell::PhysicalKey::KeyE};

// How the desktop's shortcut settings list it; the id keeps the user's own
// choice of keys from run to run.
inline const shell::ShortcutName kShowHideName{"show-hide", "Show/Hide"};

// One hot-key event. Acts only on a press of exactly `kShowHideShortcut`:
// a visible main window is hidden, a hidden or minimised one is revealed.
// Main thread.
void on_show_hide_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut, shell::ShortcutState state);

// What a user reads when the program runs without its hot key, `why` being
// the system's reason: the reason and the ways to the window that remain.
// The same words go to standard error and, under this summary, to the
// desktop's notifications.
std::string missing_hot_key_text(const std::string& why);
inline constexpr const char* kNoHotKeySummary = "No global hot key";

// The keys the system bound to show/hide, as it names them ("Super+E", or
// what the user chose in the desktop's settings); empty while none are, and
// again if the user takes them away in the desktop's settings.
class ShowHideBinding {
 public:
  void set(std::string trigger) {
    const std::lock_guard lock(mutex_);
    trigger_ = std::move(trigger);
  }
  std::string trigger() const {
    const std::lock_guard lock(mutex_);
    return trigger_;
  }

 private:
  mutable std::mutex mutex_;
  std::string trigger_;
};

// `get_show_hide_shortcut`: the bound keys' name, or null while none are
// bound; the help dialog shows it.
void register_shortcut_commands(shell::CommandTable& table);

// Setup step: starts the global-shortcut service with the handler above,
// manages it, and asks for the shortcut. Where the system gives no hot key
// (no portal, a refusal, the keys held by another program) the program
// runs without one and says so on standard error at every start, and as a
// desktop notification only when `notices` has not told that reason
// already; only a missing back end fails.
Status setup_shortcut(const shell::AppHandle& app, const NoticeRecord& notices);

}  // namespace nivo::app
