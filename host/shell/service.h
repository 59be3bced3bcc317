#pragma once
// A service of the shell: a named group of "plugin:<name>|<operation>"
// commands, and scripts it adds to every page load.
#include <string>
#include <vector>

#include "app.h"
#include "dispatch.h"

namespace nivo::shell {

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string name() const = 0;
  virtual void register_commands(CommandTable& table) = 0;
  // Scripts run at the start of every page load, in the page's world.
  virtual std::vector<std::string> page_scripts() const { return {}; }
  // Main thread, once, when the run loop has ended and before the windows go.
  virtual void on_exit() {}
};

// The command key of a service operation.
inline std::string plugin_key(const std::string& service, const std::string& operation) {
  return "plugin:" + service + "|" + operation;
}

}  // namespace nivo::shell
