#pragma once
// "opener": hands external addresses to the system's default handler, and
// adds the link-click script that sends external links there.
#include <functional>
#include <string>

#include "shell/service.h"

namespace nivo::shell {

class OpenerService final : public Service {
 public:
  using Scope = std::function<bool(const std::string& url)>;
  explicit OpenerService(Scope scope) : scope_(std::move(scope)) {}

  std::string name() const override { return "opener"; }
  void register_commands(CommandTable& table) override;
  std::vector<std::string> page_scripts() const override;

 private:
  Scope scope_;
};

// The text of a refusal for an address outside the scope.
Error url_not_allowed_text(const std::string& url);

}  // namespace nivo::shell
