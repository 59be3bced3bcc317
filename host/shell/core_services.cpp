/*
 * Implements the shell's own page commands. EventInterest is a mutex-guarded map from (window,
 * event) to the handler ids the "event" commands add and remove; builder listeners ask it before
 * delivering anything. ResourcesService closes rids in the shared ResourceTable, and
 * AppInfoService answers with strings copied at construction.
 */
#include "core_services.h"

#include "resource_args.h"

namespace nivo::shell {

void EventInterest::listen(const std::string& window, const std::string& event, std::int64_t handler) {
  std::lock_guard lock(mutex_);
  // A set, so listening twice with the same handler id changes nothing.
  handlers_[{window, event}].insert(handler);
}

void EventInterest::unlisten(const std::string& window, const std::string& event, std::int64_t handler) {
  std::lock_guard lock(mutex_);
  auto it = handlers_.find({window, event});
  if (it == handlers_.end()) return;
  it->second.erase(handler);
  // The key goes once its last handler does, so wants turns false.
  if (it->second.empty()) handlers_.erase(it);
}

void EventInterest::forget_window(const std::string& window) {
  std::lock_guard lock(mutex_);
  // Drops every event of that window in one pass.
  std::erase_if(handlers_, [&](const auto& entry) { return entry.first.first == window; });
}

bool EventInterest::wants(const std::string& window, const std::string& event) const {
  std::lock_guard lock(mutex_);
  return handlers_.count({window, event}) != 0;
}

void EventService::register_commands(CommandTable& table) {
  table.add_sync(plugin_key("event", "listen"), [interest = interest_](const Invocation& call) {
    const auto event = arg<std::string>(call, "event");
    const auto handler = arg<std::int64_t>(call, "handler");
    interest->listen(call.window_label, event, handler);
    return Json(handler);
  });
  table.add_sync(plugin_key("event", "unlisten"), [interest = interest_](const Invocation& call) {
    // The page names the handler "eventId" here; an unknown window, event or id is ignored and
    // still answered with null.
    interest->unlisten(call.window_label, arg<std::string>(call, "event"), arg<std::int64_t>(call, "eventId"));
    return Json(nullptr);
  });
  table.add_sync(plugin_key("event", "emit"), [](const Invocation& call) {
    // A missing payload is emitted as null.
    const Json payload = call.args.contains("payload") ? call.args.at("payload") : Json(nullptr);
    if (Status emitted = call.app.emit(arg<std::string>(call, "event"), payload); !emitted.ok())
      throw CommandError(emitted.error());
    return Json(nullptr);
  });
}

void ResourcesService::register_commands(CommandTable& table) {
  table.add_sync(plugin_key("resources", "close"), [resources = table_](const Invocation& call) {
    const auto rid = arg<std::uint64_t>(call, "rid");
    // Rids above UINT32_MAX are refused before narrowing (4294967296 would otherwise become 0); a
    // rid that close reports false for is refused with the same text.
    if (rid > UINT32_MAX || !resources->close(ResourceTable::Rid(rid))) throw CommandError(invalid_rid_text(rid));
    return Json(nullptr);
  });
}

void AppInfoService::register_commands(CommandTable& table) {
  table.add_sync(plugin_key("app", "name"), [n = name_](const Invocation&) { return Json(n); });
  table.add_sync(plugin_key("app", "version"), [v = version_](const Invocation&) { return Json(v); });
  table.add_sync(plugin_key("app", "identifier"), [i = identifier_](const Invocation&) { return Json(i); });
  table.add_sync(plugin_key("app", "shell_version"), [v = version_](const Invocation&) { return Json(v); });
}

}  // namespace nivo::shell
