#include "store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <streambuf>

#include "atomic_file.h"
#include "base/log.h"
#include "base/outside_json.h"

namespace nivo::shell {

namespace {

constexpr const char* kChangeEvent = "store://change";
constexpr const char* kSaveFailedEvent = "store://save-failed";

struct FileText {
  bool missing = false;
  std::string text;
};

// Reads one byte past the limit at most, so an oversized file is refused
// without ever being held whole.
Result<FileText> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return FileText{true, {}};
    return Result<FileText>::failure("cannot read " + path.string() + ": " + std::strerror(errno));
  }
  std::string text(kSettingsFileLimits.max_bytes + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  if (in.bad()) return Result<FileText>::failure("cannot read " + path.string());
  text.resize(std::size_t(in.gcount()));
  return FileText{false, std::move(text)};
}

// The entries of the file at `path` over `base`; a missing file adds nothing.
Result<Json> entries_over(const std::filesystem::path& path, Json base) {
  Result<FileText> file = read_file(path);
  if (!file.ok()) return Result<Json>::failure(file.error());
  if (file.value().missing) return base;
  Result<Json> entries = deserialize_store(file.value().text);
  if (!entries.ok()) return entries;
  merge_members(base, std::move(entries).value());
  return base;
}

// Keeps what is written to `out` up to `cap` bytes and notes whether more came.
class CappedText : public std::streambuf {
 public:
  CappedText(std::string& out, std::size_t cap) : out_(out), cap_(cap) {}
  bool overflowed() const { return overflowed_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (overflowed_ || out_.size() + std::size_t(n) > cap_) {
      overflowed_ = true;
      return 0;
    }
    out_.append(s, std::size_t(n));
    return n;
  }

 private:
  std::string& out_;
  const std::size_t cap_;
  bool overflowed_ = false;
};

}  // namespace

Result<std::string> serialize_store(const Json& entries) {
  // Never write what the next start would refuse to read. Pretty-printing
  // indents every line by its depth, so a value that arrived small may grow
  // many times over here; the cap stops the text before it does.
  std::string text;
  CappedText capped(text, kSettingsFileLimits.max_bytes);
  std::ostream out(&capped);
  try {
    out << std::setw(2) << entries;
  } catch (const Json::exception& e) {
    return Result<std::string>::failure(std::string("Failed to serialize store. ") + e.what());
  }
  if (capped.overflowed())
    return Result<std::string>::failure("Failed to serialize store. the settings would take more than " +
                                        size_text(kSettingsFileLimits.max_bytes));
  return text;
}

Result<Json> deserialize_store(std::string_view text) {
  Result<Json> parsed = parse_outside_json(text, kSettingsFileLimits);
  if (!parsed.ok()) return Result<Json>::failure("Failed to deserialize store. " + parsed.error());
  if (!parsed.value().is_object())
    return Result<Json>::failure(std::string("Failed to deserialize store. expected a JSON object, found ") +
                                 parsed.value().type_name());
  return parsed;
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
  merge_members(store->cache_, std::move(entries).value());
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
  // Nobody waits for an autosave's outcome, so the page is told: otherwise
  // the user's change would silently not be kept. The next change tries again.
  Status saved = save();
  if (saved.ok()) return;
  log_line("failed to autosave store " + path_.string() + ": " + saved.error());
  auto app = app_.lock();
  if (!app) return;
  Json payload = Json::object();
  payload["path"] = path_.string();
  {
    std::lock_guard lock(mutex_);
    payload["resourceId"] = rid_;
  }
  payload["error"] = saved.error();
  if (Status sent = app->emit(kSaveFailedEvent, payload); !sent.ok())
    log_line("failed to emit store save-failed event: " + sent.error());
}

}  // namespace nivo::shell
