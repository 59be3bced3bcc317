#pragma once
// "store": key-value stores kept in JSON files in the program's data
// folder, one open store per file, named to the page by a resource id.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "shell/service.h"
#include "store.h"

namespace nivo::shell {

class StoreService final : public Service {
 public:
  // `data_folder`: where relative store paths lead; empty when unknown,
  // and then every load fails.
  explicit StoreService(std::filesystem::path data_folder);

  std::string name() const override { return "store"; }
  void register_commands(CommandTable& table) override;
  // Writes every open store's unsaved changes, logging what fails.
  void on_exit() override;

  struct Opened {
    std::uint32_t rid = 0;
    std::weak_ptr<Store> store;
  };
  struct Shared {
    std::filesystem::path data_folder;
    // Held for a whole load, so two loads of one file give one store.
    std::mutex mutex;
    std::map<std::filesystem::path, Opened> by_path;
  };

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace nivo::shell
