#pragma once
// The shell's own services that the page uses: "event" (which events a
// page wants delivered), "resources" (closing what a rid names) and "app"
// (the program's identity).
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/app_context.h"
#include "resources.h"
#include "service.h"

namespace nivo::shell {

// Which events each window's page listens to. Events nobody listens to are
// not sent to that page at all.
class EventInterest {
 public:
  void listen(const std::string& window, const std::string& event, std::int64_t handler);
  void unlisten(const std::string& window, const std::string& event, std::int64_t handler);
  void forget_window(const std::string& window);
  bool wants(const std::string& window, const std::string& event) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::set<std::int64_t>> handlers_;
};

class EventService final : public Service {
 public:
  explicit EventService(std::shared_ptr<EventInterest> interest) : interest_(std::move(interest)) {}
  std::string name() const override { return "event"; }
  void register_commands(CommandTable& table) override;

 private:
  std::shared_ptr<EventInterest> interest_;
};

class ResourcesService final : public Service {
 public:
  explicit ResourcesService(std::shared_ptr<ResourceTable> table) : table_(std::move(table)) {}
  std::string name() const override { return "resources"; }
  void register_commands(CommandTable& table) override;

 private:
  std::shared_ptr<ResourceTable> table_;
};

class AppInfoService final : public Service {
 public:
  AppInfoService(std::string name, std::string version, std::string identifier)
      : name_(std::move(name)), version_(std::move(version)), identifier_(std::move(identifier)) {}
  std::string name() const override { return "app"; }
  void register_commands(CommandTable& table) override;

 private:
  std::string name_, version_, identifier_;
};

}  // namespace nivo::shell
