#pragma once
// What a desktop back end provides to the application. The GTK back end
// lives in host/shell/gtk; a Cocoa one would sit beside it.
#include <memory>
#include <string>

#include "base/error.h"
#include "hotkey.h"
#include "main_thread.h"
#include "notifier.h"
#include "session_instance.h"
#include "tray.h"
#include "window.h"

namespace nivo::shell {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual MainThread& main_thread() = 0;
  virtual Result<std::shared_ptr<Tray>> create_tray(TrayOptions options) = 0;
  virtual Result<std::shared_ptr<GlobalShortcuts>> create_global_shortcuts(ShortcutHandler handler) = 0;
  // Usable before the application runs: a later launch hands over to the
  // running instance without building anything of its own.
  virtual SessionInstance& session_instance() = 0;
  // Main thread.
  virtual Notifier& notifier() = 0;
  // Main thread: the window with this label, or null.
  virtual std::shared_ptr<Window> window(const std::string& label) = 0;
  // Hands an address to the system's default handler for it; no shell in between.
  virtual Status open_url(const std::string& url) = 0;
  // Main thread: ends the run loop and starts the program again with the same arguments.
  virtual void restart() = 0;
  // Main thread: ends the run loop and the process with `code`.
  virtual void exit(int code) = 0;
};

}  // namespace nivo::shell
