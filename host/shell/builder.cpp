#include "builder.h"

#include <cstdlib>

#include "asio_runtime.h"
#include "base/log.h"
#include "core_services.h"
#include "page_calls.h"

namespace nivo::shell {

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

AppHooks Builder::build(const AppContext& context) {
  const AppHandle app = handle();
  auto interest = std::make_shared<EventInterest>();
  auto resources = std::make_shared<ResourceTable>();
  services_.insert(services_.begin(), std::make_unique<EventService>(interest));
  services_.insert(services_.begin() + 1, std::make_unique<ResourcesService>(resources));
  services_.insert(services_.begin() + 2,
                   std::make_unique<AppInfoService>(context.product_name, context.version, context.identifier));
  manage(resources);

  AppHooks hooks;
  CommandTable table = commands_;
  for (auto& s : services_) {
    s->register_commands(table);
    for (auto& script : s->page_scripts()) hooks.page_scripts.push_back(std::move(script));
  }

  hooks.setup = [this, app]() { return setup_ ? setup_(app) : Status::success(); };
  hooks.on_window_event = [this, app](WindowEvent& e) {
    if (on_window_event_) on_window_event_(app, e);
  };
  // The program's own steps, then the services' (the store saves last, so it
  // keeps whatever those steps changed).
  hooks.on_exit = [this, app]() {
    for (const auto& step : on_exit_) step(app);
    for (auto& s : services_) s->on_exit();
  };
  auto calls = std::make_shared<const PageCalls>(std::move(table), context.allowed, app);
  hooks.on_page_message = [calls](const std::string& window, std::string_view message,
                                  const std::optional<Error>& refusal,
                                  PageReply reply) { calls->handle(window, message, refusal, std::move(reply)); };
  hooks.on_page_committed = [interest](const std::string& window) { interest->forget_window(window); };
  // The listener lives in the application's own event table, so it must
  // not keep the application alive.
  hooks.subscribe = [core = std::weak_ptr<AppCore>(core_), interest](const std::string& window, PageDelivery deliver) {
    auto app_core = core.lock();
    if (!app_core) return Events::ListenerId(0);
    return app_core->events.add_listener(
        [core, interest, window, deliver = std::move(deliver)](const std::string& event, const std::string& payload) {
          if (!interest->wants(window, event)) return Status::success();
          if (auto live = core.lock())
            AppHandle(live).run_on_main_thread([deliver, event, payload] { deliver(event, payload); });
          return Status::success();
        });
  };
  hooks.unsubscribe = [core = std::weak_ptr<AppCore>(core_)](Events::ListenerId id) {
    if (auto app_core = core.lock()) app_core->events.remove_listener(id);
  };
  return hooks;
}

Status Builder::run(const AppContext& context, Backend& backend) {
  core_->platform = &backend.platform();
  const AppHooks hooks = build(context);
  return backend.run(context, hooks);
}

}  // namespace nivo::shell
