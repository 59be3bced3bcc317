#pragma once
#include <functional>
#include <string>

#include "base/error.h"

namespace nivo::shell {

// What a later launch asks of the instance already running.
enum class InstanceRequest { Activate, Quit };

// Called on the main thread, once the run loop runs.
using InstanceHandler = std::function<void(InstanceRequest)>;

// One instance of the program per user session, keyed by its application
// id on the session's message bus. Main thread only.
class SessionInstance {
 public:
  virtual ~SessionInstance() = default;
  // Takes `app_id` for this process. True: this is now the instance, and
  // later launches' requests go to `handler` for as long as it runs. False:
  // another process holds the id. Fails when there is no session bus.
  virtual Result<bool> claim(const std::string& app_id, InstanceHandler handler) = 0;
  // Hands `request` to the process holding `app_id` and waits for it to
  // take it. Fails when none holds it or it does not answer.
  virtual Status send(const std::string& app_id, InstanceRequest request) = 0;
};

}  // namespace nivo::shell
