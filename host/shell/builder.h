#pragma once
// Assembles an application: services in order, managed state, the setup
// step, the window-event handler and the command table, then runs it on a
// back end.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app.h"
#include "context.h"
#include "dispatch.h"
#include "platform/backend.h"
#include "service.h"
#include "window_event.h"

namespace nivo::shell {

// Ends the process: a fault in how the program assembles itself.
[[noreturn]] void fatal(const std::string& text);

class Builder {
 public:
  Builder();

  AppHandle handle() const { return AppHandle(core_); }

  Builder& service(std::unique_ptr<Service> service);

  // A second value of the same type is a fatal error.
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    if (!handle().manage<T>(std::move(value)))
      fatal(std::string("state for type '") + typeid(T).name() + "' is already managed");
    return *this;
  }

  Builder& setup(std::function<Status(const AppHandle&)> step);
  Builder& on_window_event(std::function<void(const AppHandle&, WindowEvent&)> handler);
  Builder& invoke_handler(CommandTable commands);

  // Builds the application and runs its loop until it quits.
  Status run(const AppContext& context, Backend& backend);

 private:
  std::shared_ptr<AppCore> core_;
  std::vector<std::unique_ptr<Service>> services_;
  std::function<Status(const AppHandle&)> setup_;
  std::function<void(const AppHandle&, WindowEvent&)> on_window_event_;
  CommandTable commands_;
};

}  // namespace nivo::shell
