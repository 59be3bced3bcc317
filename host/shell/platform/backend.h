#pragma once
// The desktop back end runs the application: it builds the configured
// windows and their web views, delivers page calls and events, and owns
// the run loop.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../app.h"
#include "../context.h"
#include "../core_services.h"
#include "../dispatch.h"
#include "../window_event.h"

namespace nivo::shell {

struct RunHooks {
  std::shared_ptr<AppCore> core;
  std::shared_ptr<EventInterest> interest;
  std::vector<std::string> page_scripts;
  // After the configured windows exist, on the main thread. A failure stops start-up.
  std::function<Status()> setup;
  std::function<void(WindowEvent&)> on_window_event;
  // A call from the page of window `window`, already known to come from
  // the program's own origin.
  std::function<void(const std::string& window, std::string command, Json args, Responder)> on_call;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Runs until the application quits. Fails when the application cannot
  // be built or its setup step fails.
  virtual Status run(const AppContext& context, const RunHooks& hooks) = 0;
};

}  // namespace nivo::shell
