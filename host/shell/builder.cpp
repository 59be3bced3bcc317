/*
 * Turns the builder's registered pieces into the hooks a back end drives. build puts the shell's
 * three services (event interest, resources, app info) ahead of the registered ones, merges every
 * service's commands into a copy of the program's table, and returns closures that share one
 * EventInterest, one ResourceTable and one PageGates map. subscribe makes a delivery gate per page
 * listener; window shown and hidden reports, page messages and page commits then act on that
 * window's gates. Several hooks capture `this`, so the builder must outlive them, and a second
 * build would manage a second ResourceTable, which manage turns into a fatal exit.
 */
#include "builder.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "asio_runtime.h"
#include "base/log.h"
#include "core_services.h"
#include "page_calls.h"

namespace nivo::shell {

namespace {

// Each page's gate, by its listener and by its window. The gates themselves
// are used on the main thread only.
class PageGates {
 public:
  // A second add with the same listener id replaces the earlier entry.
  void add(Events::ListenerId id, const std::string& window, std::shared_ptr<PageDeliveryGate> gate) {
    std::lock_guard lock(mutex_);
    gates_[id] = {window, std::move(gate)};
  }
  void remove(Events::ListenerId id) {
    std::lock_guard lock(mutex_);
    gates_.erase(id);
  }
  // Matching gates are copied out under the lock and `f` runs after it is released, so `f` may
  // call back into this map without locking the same non-recursive mutex twice; the copies also
  // keep each gate alive while `f` runs, even if it is removed meanwhile.
  template <class F>
  void for_window(const std::string& window, F&& f) const {
    std::vector<std::shared_ptr<PageDeliveryGate>> found;
    {
      std::lock_guard lock(mutex_);
      // A linear scan over every listener of every window.
      for (const auto& [_, entry] : gates_)
        if (entry.first == window) found.push_back(entry.second);
    }
    for (const auto& gate : found) f(*gate);
  }

 private:
  mutable std::mutex mutex_;
  // Keyed by listener id so unsubscribe can remove an entry from the id alone; the window name is
  // kept for grouping by window.
  std::map<Events::ListenerId, std::pair<std::string, std::shared_ptr<PageDeliveryGate>>> gates_;
};

}  // namespace

// std::_Exit ends the process without running atexit handlers or static destructors, so no on_exit
// step or service save happens.
void fatal(const std::string& text) {
  log_line(text);
  std::_Exit(101);
}

Builder::Builder() : Builder(std::make_shared<AsioRuntime>()) {}

Builder::Builder(std::shared_ptr<Runtime> runtime) : core_(std::make_shared<AppCore>()) {
  core_->runtime = std::move(runtime);
}

Builder& Builder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

// Only one setup step is kept: a later call replaces the earlier one, unlike on_exit, which
// collects steps.
Builder& Builder::setup(std::function<Status(const AppHandle&)> step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::on_window_event(std::function<void(const AppHandle&, WindowEvent&)> handler) {
  on_window_event_ = std::move(handler);
  return *this;
}

Builder& Builder::on_exit(std::function<void(const AppHandle&)> step) {
  on_exit_.push_back(std::move(step));
  return *this;
}

Builder& Builder::command_table(CommandTable commands) {
  commands_ = std::move(commands);
  return *this;
}

// A later rule for the same event name replaces the earlier one.
Builder& Builder::hold_while_hidden(const std::string& event, MayReplace may_replace) {
  hold_rules_[event] = std::move(may_replace);
  return *this;
}

AppHooks Builder::build(const AppContext& context) {
  const AppHandle app = handle();
  auto interest = std::make_shared<EventInterest>();
  auto resources = std::make_shared<ResourceTable>();
  // Inserting at positions 0, 1 and 2 puts the shell's services first. Because add_sync overwrites
  // by name, a registered service's command with the same name as a shell command or one of the
  // program's own commands replaces it.
  services_.insert(services_.begin(), std::make_unique<EventService>(interest));
  services_.insert(services_.begin() + 1, std::make_unique<ResourcesService>(resources));
  services_.insert(services_.begin() + 2,
                   std::make_unique<AppInfoService>(context.product_name, context.version, context.identifier));
  manage(resources);

  AppHooks hooks;
  // A copy, so the builder's own table is left as registered.
  CommandTable table = commands_;
  for (auto& s : services_) {
    s->register_commands(table);
    for (auto& script : s->page_scripts()) hooks.page_scripts.push_back(std::move(script));
  }

  auto gates = std::make_shared<PageGates>();
  // With no setup step the hook reports success.
  hooks.setup = [this, app]() { return setup_ ? setup_(app) : Status::success(); };
  hooks.on_window_event = [this, app, gates](WindowEvent& e) {
    // Gates are told before the program's handler sees the event; other kinds of window event
    // leave the gates alone.
    if (e.kind == WindowEvent::Kind::Shown || e.kind == WindowEvent::Kind::Hidden) {
      const bool shown = e.kind == WindowEvent::Kind::Shown;
      gates->for_window(e.label, [shown](PageDeliveryGate& gate) { gate.set_shown(shown); });
    }
    if (on_window_event_) on_window_event_(app, e);
  };
  // The program's own steps, then the services' (the store saves last, so it
  // keeps whatever those steps changed).
  hooks.on_exit = [this, app]() {
    for (const auto& step : on_exit_) step(app);
    for (auto& s : services_) s->on_exit();
  };
  auto calls = std::make_shared<const PageCalls>(std::move(table), context.allowed, app);
  // An event waiting for a hidden page goes out before the page's call is
  // handled: it was sent before the call's answer and must arrive before it.
  hooks.on_page_message = [calls, gates](const std::string& window, std::string_view message,
                                         const std::optional<Error>& refusal, PageReply reply) {
    gates->for_window(window, [](PageDeliveryGate& gate) { gate.flush(); });
    calls->handle(window, message, refusal, std::move(reply));
  };
  // A newly committed document starts with no listeners: its interest is cleared, so events stop
  // until it listens again, and the gates drop whatever they were holding for the old document.
  hooks.on_page_committed = [interest, gates](const std::string& window) {
    interest->forget_window(window);
    gates->for_window(window, [](PageDeliveryGate& gate) { gate.forget(); });
  };
  // The listener lives in the application's own event table, so it must
  // not keep the application alive.
  hooks.subscribe = [core = std::weak_ptr<AppCore>(core_), interest, gates, rules = hold_rules_](
                        const std::string& window, PageDelivery deliver) {
    // Once the application is gone, no listener or gate is made and id 0 comes back.
    auto app_core = core.lock();
    if (!app_core) return Events::ListenerId(0);
    // The gate gets a copy of the hold rules taken at build time, so hold_while_hidden calls after
    // build have no effect on it.
    auto gate = std::make_shared<PageDeliveryGate>(std::move(deliver), rules);
    const Events::ListenerId id =
        app_core->events.add_listener([core, interest, window, weak_gate = std::weak_ptr<PageDeliveryGate>(gate)](
                                          const std::string& event, const std::string& payload) {
          // Interest is checked on the emitting thread, so events the page never listened to are
          // dropped before any main-thread task is posted.
          if (!interest->wants(window, event)) return Status::success();
          if (auto live = core.lock())
            AppHandle(live).run_on_main_thread([weak_gate, event, payload] {
              if (auto g = weak_gate.lock()) g->offer(event, payload);
            });
          return Status::success();
        });
    gates->add(id, window, std::move(gate));
    return id;
  };
  // Removing the map's entry lets the gate expire, so offers still queued for the main thread find
  // nothing.
  hooks.unsubscribe = [core = std::weak_ptr<AppCore>(core_), gates](Events::ListenerId id) {
    gates->remove(id);
    if (auto app_core = core.lock()) app_core->events.remove_listener(id);
  };
  return hooks;
}

Status Builder::run(const AppContext& context, Backend& backend) {
  // Set before build so setup and later hooks can reach the platform; the backend must outlive the
  // run.
  core_->platform = &backend.platform();
  const AppHooks hooks = build(context);
  return backend.run(context, hooks);
}

}  // namespace nivo::shell
