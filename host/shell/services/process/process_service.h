#pragma once
// "process": restart and exit of the program.
#include "shell/service.h"

namespace nivo::shell {

class ProcessService final : public Service {
 public:
  std::string name() const override { return "process"; }
  void register_commands(CommandTable& table) override;
};

}  // namespace nivo::shell
