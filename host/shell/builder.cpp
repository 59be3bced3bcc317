#include "builder.h"

#include <cstdio>
#include <cstdlib>

#include "asio_runtime.h"
#include "core_services.h"

namespace nivo::shell {

void fatal(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

Builder::Builder() : core_(std::make_shared<AppCore>()) { core_->runtime = std::make_shared<AsioRuntime>(); }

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

Builder& Builder::invoke_handler(CommandTable commands) {
  commands_ = std::move(commands);
  return *this;
}

Status Builder::run(const AppContext& context, Backend& backend) {
  const AppHandle app = handle();
  auto interest = std::make_shared<EventInterest>();
  auto resources = std::make_shared<ResourceTable>();
  services_.insert(services_.begin(), std::make_unique<EventService>(interest));
  services_.insert(services_.begin() + 1, std::make_unique<ResourcesService>(resources));
  services_.insert(services_.begin() + 2,
                   std::make_unique<AppInfoService>(context.product_name, context.version, context.identifier));
  app.manage(resources);

  CommandTable table = commands_;
  RunHooks hooks;
  for (auto& s : services_) {
    s->register_commands(table);
    for (auto& script : s->page_scripts()) hooks.page_scripts.push_back(std::move(script));
  }

  hooks.core = core_;
  hooks.interest = interest;
  hooks.setup = [this, app]() -> Status { return setup_ ? setup_(app) : Status{}; };
  hooks.on_window_event = [this, app](WindowEvent& e) {
    if (on_window_event_) on_window_event_(app, e);
  };
  hooks.on_call = [table = std::move(table), allowed = context.allowed, app](
                      const std::string& window, std::string command, Json args, Responder responder) {
    if (allowed && !allowed(command, window)) {
      responder.reject(not_allowed_text(command));
      return;
    }
    table.dispatch(Invocation{std::move(command), std::move(args), window, app}, std::move(responder));
  };
  return backend.run(context, hooks);
}

}  // namespace nivo::shell
