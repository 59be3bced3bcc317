#pragma once
// The desktop back end runs the application: it builds the configured
// windows and their web views, carries page messages and events, and owns
// the run loop. It knows the shell only through the plain functions below.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"
#include "base/error.h"
#include "platform.h"
#include "window_event.h"

namespace nivo::shell {

// Gets the reply to one page message: the bridge's JSON envelope text.
// Called exactly once, from any thread.
using PageReply = std::function<void(std::string envelope)>;

// Hands one event to a page: its name and its payload as JSON text. Runs on
// the main thread.
using PageDelivery = std::function<void(const std::string& event, const std::string& payload_json)>;

struct AppHooks {
  // Scripts run at the start of every page load, in the page's world.
  std::vector<std::string> page_scripts;
  // Main thread, once the configured windows exist. A failure stops start-up.
  std::function<Status()> setup;
  std::function<void(WindowEvent&)> on_window_event;
  // Main thread, once, after the run loop has ended and before the windows go.
  std::function<void()> on_exit;
  // A message from the bridge of window `window`. `refusal` is set when the
  // back end will not accept it (it does not come from the program's own
  // origin); the reply then carries that text.
  std::function<void(const std::string& window, std::string_view message, const std::optional<Error>& refusal,
                     PageReply)>
      on_page_message;
  // The page of `window` has committed a new document: it listens to nothing yet.
  std::function<void(const std::string& window)> on_page_committed;
  // Starts handing the events that the page of `window` listens to to
  // `deliver`; returns what `unsubscribe` takes.
  std::function<std::uint64_t(const std::string& window, PageDelivery deliver)> subscribe;
  std::function<void(std::uint64_t)> unsubscribe;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // What the application reaches the desktop through; valid from the back
  // end's construction to its end.
  virtual Platform& platform() = 0;
  // Runs until the application quits. Fails when the application cannot
  // be built or its setup step fails.
  virtual Status run(const AppContext& context, const AppHooks& hooks) = 0;
};

}  // namespace nivo::shell
