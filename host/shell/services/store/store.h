#pragma once
// One open key-value store: its entries in memory, kept in step with one
// JSON file, written 100 ms after the last of a quick series of changes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "shell/app.h"

namespace nivo::shell {

struct StoreOptions {
  Json defaults = Json::object();
  // Delay of the debounced save after a change; none: no autosave.
  std::optional<Millis> autosave = Millis(100);
  // The file's entries alone, without the defaults under them.
  bool override_defaults = false;
};

// The written form: two-space pretty JSON, no newline at the end, "{}" when
// empty. Fails rather than write more than a settings file may hold.
Result<std::string> serialize_store(const Json& entries);
// The entries of a file's text; anything but a JSON object within the
// settings file's limits fails.
Result<Json> deserialize_store(std::string_view text);

class Store : public std::enable_shared_from_this<Store> {
 public:
  // Reads the file under the defaults; a missing file leaves the defaults,
  // and a broken one leaves them too, is logged once and stays on disk.
  static std::shared_ptr<Store> open(std::filesystem::path path, StoreOptions options, const AppHandle& app);
  // A store that starts from the defaults alone and reads nothing.
  static std::shared_ptr<Store> open_empty(std::filesystem::path path, StoreOptions options, const AppHandle& app);

  // Set after the store joins the resource table; named in change events.
  void set_resource_id(std::uint32_t rid);
  const std::filesystem::path& path() const { return path_; }

  std::optional<Json> get(const std::string& key) const;
  void set(const std::string& key, const Json& value);
  bool has(const std::string& key) const;
  bool remove(const std::string& key);
  void clear();
  void reset();  // back to the defaults
  Json entries() const;
  Status reload(bool ignore_defaults);

  // Writes the entries now and reports why not; a pending autosave stays.
  Status save();
  // The work at exit: drops a pending autosave and writes what it would
  // have written. A store with nothing unsaved leaves its file alone.
  Status save_if_changed();

 private:
  Store(std::filesystem::path path, StoreOptions options, const AppHandle& app);
  // Callers hold mutex_.
  void changed(const std::string& key, const Json& value, bool exists);
  void schedule_autosave();
  void autosave_fired(std::uint64_t generation);

  const std::filesystem::path path_;
  const StoreOptions options_;
  const WeakAppHandle app_;

  mutable std::mutex mutex_;
  Json cache_ = Json::object();
  std::uint32_t rid_ = 0;
  std::uint64_t changes_ = 0;        // counts every change
  std::uint64_t saved_changes_ = 0;  // the count the file holds
  // Weakly: the runtime owns the pending sleep and the sleep's task owns
  // this store, so a strong hold here would be a cycle that outlives both.
  std::weak_ptr<Sleep> autosave_;
  std::uint64_t autosave_generation_ = 0;

  // Held across a whole save, so saves reach the disk in the order their
  // content was taken and the last one holds the newest entries.
  std::mutex save_mutex_;
};

}  // namespace nivo::shell
