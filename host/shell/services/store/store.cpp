#include "store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "atomic_file.h"
#include "base/log.h"

namespace nivo::shell {

namespace {

constexpr const char* kChangeEvent = "store://change";

struct FileText {
  bool missing = false;
  std::string text;
};

Result<FileText> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return FileText{true, {}};
    return Result<FileText>::failure("cannot read " + path.string() + ": " + std::strerror(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Result<FileText>::failure("cannot read " + path.string());
  return FileText{false, std::move(text).str()};
}

// The entries of the file at `path` over `base`; a missing file adds nothing.
Result<Json> entries_over(const std::filesystem::path& path, Json base) {
  Result<FileText> file = read_file(path);
  if (!file.ok()) return Result<Json>::failure(file.error());
  if (file.value().missing) return base;
  Result<Json> entries = deserialize_store(file.value().text);
  if (!entries.ok()) return entries;
  for (auto& [key, value] : entries.value().items()) base[key] = value;
  return base;
}

}  // namespace

Result<std::string> serialize_store(const Json& entries) {
  try {
    return entries.dump(2);
  } catch (const Json::exception& e) {
    return Result<std::string>::failure(std::string("Failed to serialize store. ") + e.what());
  }
}

Result<Json> deserialize_store(const std::string& text) {
  try {
    Json parsed = Json::parse(text);
    if (!parsed.is_object())
      return Result<Json>::failure(std::string("Failed to deserialize store. expected a JSON object, found ") +
                                   parsed.type_name());
    return parsed;
  } catch (const Json::exception& e) {
    return Result<Json>::failure(std::string("Failed to deserialize store. ") + e.what());
  }
}

Store::Store(std::filesystem::path path, StoreOptions options, const AppHandle& app)
    : path_(std::move(path)), options_(std::move(options)), app_(app) {}

std::shared_ptr<Store> Store::open_empty(std::filesystem::path path, StoreOptions options, const AppHandle& app) {
  std::shared_ptr<Store> store(new Store(std::move(path), std::move(options), app));
  store->cache_ = store->options_.defaults;
  return store;
}

std::shared_ptr<Store> Store::open(std::filesystem::path path, StoreOptions options, const AppHandle& app) {
  std::shared_ptr<Store> store = open_empty(std::move(path), std::move(options), app);
  Result<FileText> file = read_file(store->path_);
  if (file.ok() && file.value().missing) return store;
  Result<Json> entries = file.ok() ? deserialize_store(file.value().text) : Result<Json>::failure(file.error());
  if (!entries.ok()) {
    // The file stays as it is: only the user's next change replaces it.
    log_line("store " + store->path_.string() + " could not be loaded, using the defaults: " + entries.error());
    return store;
  }
  if (store->options_.override_defaults) store->cache_ = Json::object();
  for (auto& [key, value] : entries.value().items()) store->cache_[key] = value;
  return store;
}

void Store::set_resource_id(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  rid_ = rid;
}

std::optional<Json> Store::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = cache_.find(key);
  if (it == cache_.end()) return std::nullopt;
  return *it;
}

bool Store::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return cache_.contains(key);
}

Json Store::entries() const {
  std::lock_guard lock(mutex_);
  return cache_;
}

void Store::set(const std::string& key, const Json& value) {
  std::lock_guard lock(mutex_);
  cache_[key] = value;
  changed(key, value, true);
  schedule_autosave();
}

bool Store::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (cache_.erase(key) == 0) return false;
  changed(key, nullptr, false);
  schedule_autosave();
  return true;
}

void Store::clear() {
  std::lock_guard lock(mutex_);
  const Json old = std::exchange(cache_, Json::object());
  for (auto& [key, value] : old.items()) changed(key, nullptr, false);
  schedule_autosave();
}

void Store::reset() {
  std::lock_guard lock(mutex_);
  const Json old = std::exchange(cache_, options_.defaults);
  for (auto& [key, value] : old.items())
    if (!cache_.contains(key)) changed(key, nullptr, false);
  for (auto& [key, value] : cache_.items())
    if (!old.contains(key) || old.at(key) != value) changed(key, value, true);
  schedule_autosave();
}

Status Store::reload(bool ignore_defaults) {
  Result<Json> loaded = entries_over(path_, ignore_defaults ? Json::object() : options_.defaults);
  if (!loaded.ok()) return loaded.status();
  std::lock_guard lock(mutex_);
  cache_ = std::move(loaded).value();
  saved_changes_ = changes_;
  return Status::success();
}

Status Store::save() {
  std::lock_guard saving(save_mutex_);
  std::string bytes;
  std::uint64_t taken = 0;
  {
    std::lock_guard lock(mutex_);
    Result<std::string> serialized = serialize_store(cache_);
    if (!serialized.ok()) return serialized.status();
    bytes = std::move(serialized).value();
    taken = changes_;
  }
  if (Status written = replace_file_atomically(path_, bytes); !written.ok()) return written;
  std::lock_guard lock(mutex_);
  saved_changes_ = std::max(saved_changes_, taken);
  return Status::success();
}

Status Store::save_if_changed() {
  {
    std::lock_guard lock(mutex_);
    if (auto pending = autosave_.lock()) pending->cancel();
    autosave_.reset();
    ++autosave_generation_;
    if (changes_ == saved_changes_) return Status::success();
  }
  return save();
}

void Store::changed(const std::string& key, const Json& value, bool exists) {
  ++changes_;
  auto app = app_.lock();
  if (!app) return;
  Json payload = Json::object();
  payload["path"] = path_.string();
  payload["resourceId"] = rid_;
  payload["key"] = key;
  payload["value"] = value;
  payload["exists"] = exists;
  if (Status sent = app->emit(kChangeEvent, payload); !sent.ok())
    log_line("failed to emit store change event: " + sent.error());
}

void Store::schedule_autosave() {
  if (!options_.autosave) return;
  auto app = app_.lock();
  if (!app) return;
  // A new wait replaces the pending one: the file is written once, a full
  // delay after the last change of a series.
  if (auto pending = autosave_.lock()) pending->cancel();
  const std::uint64_t generation = ++autosave_generation_;
  // The pending save keeps the store alive, so closing it never loses a change.
  autosave_ = app->runtime().sleep(*options_.autosave,
                                   [self = shared_from_this(), generation] { self->autosave_fired(generation); });
}

void Store::autosave_fired(std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    // A wait that was replaced or dropped after it had already fired.
    if (generation != autosave_generation_) return;
    autosave_.reset();
  }
  // Nobody waits for an autosave's outcome; the log is the only trace of a failure.
  if (Status saved = save(); !saved.ok()) log_line("failed to autosave store " + path_.string() + ": " + saved.error());
}

}  // namespace nivo::shell
