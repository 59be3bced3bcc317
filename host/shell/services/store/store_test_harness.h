/*
 * Test helpers: a self-removing temporary folder, whole-file read and write, and a sorted folder
 * listing. StoreHarness builds an app core on a ManualRuntime, manages a resource table and
 * records each event as its name, a space and the payload. It also registers a StoreService over
 * the given data folder, so tests drive it through call().
 */
#pragma once
// The store service on a manual clock over a temporary data folder, with
// the change events it sends recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/manual_runtime.h"
#include "shell/resources.h"
#include "shell/testing/call.h"
#include "store_service.h"

namespace nivo::shell::testing {

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nivo-store-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the string's own buffer receives the new folder's
    // name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  // Parent folders are made first, so tests can place a file before the data folder exists.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // A missing folder lists as empty rather than throwing.
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Sorted so comparisons do not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

class StoreHarness {
 public:
  explicit StoreHarness(std::filesystem::path data_folder)
      : runtime(std::make_shared<ManualRuntime>()), core(std::make_shared<AppCore>()), app(core) {
    core->runtime = runtime;
    (void)app.manage(resources);
    core->events.add_listener([this](const std::string& name, const std::string& payload) {
      events.push_back(name + " " + payload);
      return Status::success();
    });
    service = std::make_unique<StoreService>(std::move(data_folder));
    service->register_commands(table);
  }

  Reply call(const std::string& op, Json args = Json::object()) {
    return shell::testing::call(table, app, "plugin:store|" + op, std::move(args), runtime.get());
  }

  // Loads "setting.json" with the program's own options; the store's rid.
  std::uint64_t load_settings(Json defaults = Json{{"theme", "system"}, {"nickname", ""}}) {
    // autoSave true keeps the store's default debounce, and these defaults serialise to
    // kDefaultsFile.
    Reply r = call("load", Json{{"path", "setting.json"}, {"options", {{"autoSave", true}, {"defaults", defaults}}}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    // A failed load is recorded as a test failure and yields rid 0.
    return r.ok ? r.value.get<std::uint64_t>() : 0;
  }

  std::shared_ptr<ManualRuntime> runtime;
  std::shared_ptr<AppCore> core;
  AppHandle app;
  std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
  std::unique_ptr<StoreService> service;
  CommandTable table;
  std::vector<std::string> events;
};

}  // namespace nivo::shell::testing
