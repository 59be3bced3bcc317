#pragma once
// The application handle: what commands, handlers and tasks use to reach
// managed state, events, the runtime and the windows. Cheap to copy; every
// copy refers to the same application.
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "events.h"
#include "platform/platform.h"
#include "runtime.h"
#include "state.h"

namespace nivo::shell {

struct AppCore {
  StateMap state;
  Events events;
  std::shared_ptr<Runtime> runtime;
  // Set by the builder before the back end runs; null in host-only tests.
  Platform* platform = nullptr;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  template <class T>
  std::shared_ptr<T> try_state() const {
    return core_->state.get<T>();
  }
  // Returns false (and changes nothing) if a value of this type is managed already.
  template <class T>
  [[nodiscard]] bool manage(std::shared_ptr<T> value) const {
    return core_->state.manage<T>(std::move(value));
  }

  Status emit(const std::string& event, const Json& payload) const { return core_->events.emit(event, payload); }
  Events& events() const { return core_->events; }
  Runtime& runtime() const { return *core_->runtime; }
  Platform* platform() const { return core_->platform; }

  // Main thread: the window with this label, or null.
  std::shared_ptr<Window> window(const std::string& label) const {
    return core_->platform ? core_->platform->window(label) : nullptr;
  }

  // Runs `task` on the main thread: at once when called there (or when
  // there is no back end), queued otherwise. See MainThread::run.
  void run_on_main_thread(Task task) const {
    if (core_->platform) core_->platform->main_thread().run(std::move(task));
    else task();
  }

 private:
  friend class WeakAppHandle;
  std::shared_ptr<AppCore> core_;
};

// A handle that does not keep the application alive: for what the
// application itself owns (tasks on its runtime, its listeners), which
// would otherwise keep it, and so themselves, alive for ever.
class WeakAppHandle {
 public:
  explicit WeakAppHandle(const AppHandle& app) : core_(app.core_) {}
  // The application, or nothing once it is gone.
  std::optional<AppHandle> lock() const {
    if (auto core = core_.lock()) return AppHandle(std::move(core));
    return std::nullopt;
  }

 private:
  std::weak_ptr<AppCore> core_;
};

}  // namespace nivo::shell
