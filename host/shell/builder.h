#pragma once
// Assembles an application: services in order, managed state, the setup
// step, the window-event handler and the command table, then runs it on a
// back end.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app.h"
#include "dispatch.h"
#include "page_delivery_gate.h"
#include "platform/app_context.h"
#include "platform/backend.h"
#include "platform/window_event.h"
#include "service.h"

namespace nivo::shell {

// Ends the process with status 101: a fault in how the program assembles
// itself or a failed start-up. `text` is the one line on standard error.
[[noreturn]] void fatal(const std::string& text);

class Builder {
 public:
  Builder();  // on an AsioRuntime
  explicit Builder(std::shared_ptr<Runtime> runtime);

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
  // Runs once on the main thread when the run loop has ended, whichever
  // way the program quits. Several steps run in the order they were added.
  Builder& on_exit(std::function<void(const AppHandle&)> step);
  // The program's own commands; the services add theirs when the application is built.
  Builder& command_table(CommandTable commands);
  // Lets `event` wait while a page's window is hidden, a newer copy taking
  // the place of the waiting one where `may_replace` allows (see
  // PageDeliveryGate).
  Builder& hold_while_hidden(const std::string& event, MayReplace may_replace);

  // Builds the application for `context`: the shell's own services first,
  // then the registered ones, in order. What a back end runs; tests and the
  // fuzzer drive the result directly. Call once.
  AppHooks build(const AppContext& context);

  // Builds the application and runs its loop on `backend` until it quits.
  Status run(const AppContext& context, Backend& backend);

 private:
  std::shared_ptr<AppCore> core_;
  std::vector<std::unique_ptr<Service>> services_;
  std::function<Status(const AppHandle&)> setup_;
  std::function<void(const AppHandle&, WindowEvent&)> on_window_event_;
  std::vector<std::function<void(const AppHandle&)>> on_exit_;
  CommandTable commands_;
  HoldRules hold_rules_;
};

}  // namespace nivo::shell
