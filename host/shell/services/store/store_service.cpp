/*
 * Serves the store commands over stores held in the resource table. load checks the path and
 * options, then under the shared mutex either returns the rid already mapped to that file or opens
 * a Store, adds it to the table and records its rid and a weak pointer in by_path. get_store only
 * consults that map, and the other commands find their store by the "rid" argument and forward to
 * it. The Shared state sits behind a shared_ptr that the load and get_store lambdas copy, and
 * on_exit walks the same map to save each store still alive.
 */
#include "store_service.h"

#include "atomic_file.h"
#include "base/log.h"
#include "shell/resource_args.h"
#include "store_path.h"

namespace nivo::shell {

namespace {

// A missing key and an explicit null both come back as null, so callers test one case.
Json option(const Json& options, const char* key) {
  auto it = options.find(key);
  return it == options.end() ? Json(nullptr) : *it;
}

// The longest wait a web page's timer allows, about 24.8 days.
constexpr std::int64_t kMaxAutoSaveMs = 2147483647;

// Turns the page's load options into StoreOptions. Null keeps every default and anything else but
// an object throws. autoSave true keeps the default autosave, false turns it off, and a whole
// number from 0 to kMaxAutoSaveMs sets the debounce.
StoreOptions store_options(const Json& options) {
  if (!options.is_null() && !options.is_object()) throw CommandError("store options must be an object");
  StoreOptions out;
  if (options.is_null()) return out;
  if (Json defaults = option(options, "defaults"); !defaults.is_null()) {
    if (!defaults.is_object()) throw CommandError("store option defaults must be an object");
    out.defaults = std::move(defaults);
  }
  if (Json auto_save = option(options, "autoSave"); auto_save.is_boolean()) {
    if (!auto_save.get<bool>()) out.autosave.reset();
  } else if (auto_save.is_number_integer() && auto_save >= 0) {
    // A debounce past this would overflow the clock it is added to.
    if (auto_save > kMaxAutoSaveMs)
      throw CommandError("store option autoSave is too large (at most " + std::to_string(kMaxAutoSaveMs) +
                         " milliseconds)");
    // The bound check above runs first, so an unsigned value such as 9223372036854775808 (one past
    // the largest int64) or 2147483648 has already thrown before this read.
    out.autosave = Millis(auto_save.get<std::int64_t>());
  } else if (!auto_save.is_null()) {
    throw CommandError("store option autoSave must be a boolean or a number of milliseconds");
  }
  // JSON is the one encoding this program registers.
  for (const char* key : {"serializeFnName", "deserializeFnName"}) {
    const Json name = option(options, key);
    // Only a missing key or the string "json" passes, and a non-string name appears in the error
    // as its JSON dump.
    if (!name.is_null() && name != "json")
      throw CommandError("no store encoding named " + (name.is_string() ? name.get<std::string>() : name.dump()));
  }
  // A non-boolean overrideDefaults is ignored rather than refused.
  if (Json override_defaults = option(options, "overrideDefaults"); override_defaults.is_boolean())
    out.override_defaults = override_defaults.get<bool>();
  return out;
}

std::shared_ptr<ResourceTable> resources(const Invocation& call) { return managed<ResourceTable>(call, "resources"); }

std::shared_ptr<Store> store_of(const Invocation& call) { return resource_arg<Store>(call, "rid"); }

// Turns a path refusal into a CommandError, so the command fails with resolve_store_path's own
// message.
std::filesystem::path resolved(const StoreService::Shared& shared, const std::string& path) {
  Result<std::filesystem::path> file = resolve_store_path(shared.data_folder, path);
  if (!file.ok()) throw CommandError(file.error());
  return file.value();
}

Json load(StoreService::Shared& shared, const Invocation& call) {
  const std::filesystem::path file = resolved(shared, arg<std::string>(call, "path"));
  const Json options = call.args.contains("options") ? call.args.at("options") : Json(nullptr);
  // Options are parsed before the lock is taken, so a bad option fails without touching by_path or
  // the table.
  StoreOptions parsed = store_options(options);
  // Only the boolean true asks for an empty store. For null options an empty object is searched
  // instead.
  const bool create_new = option(options.is_object() ? options : Json::object(), "createNew") == true;
  auto table = resources(call);

  std::lock_guard lock(shared.mutex);
  // The first load of a file in this run: nothing of ours is writing it yet.
  if (auto it = shared.by_path.find(file); it == shared.by_path.end()) {
    remove_stale_temporaries(file);
  } else if (create_new) {
    (void)table->close(it->second.rid);
    shared.by_path.erase(it);
  } else if (table->get<Store>(it->second.rid)) {
    return it->second.rid;
  }
  std::shared_ptr<Store> store = create_new ? Store::open_empty(file, std::move(parsed), call.app)
                                            : Store::open(file, std::move(parsed), call.app);
  // The table assigns the rid, so the store learns it only after being added.
  const ResourceTable::Rid rid = table->add(store);
  store->set_resource_id(rid);
  // by_path holds only a weak pointer, and the resource table owns the store.
  shared.by_path[file] = StoreService::Opened{rid, store};
  return rid;
}

}  // namespace

StoreService::StoreService(std::filesystem::path data_folder) : shared_(std::make_shared<Shared>()) {
  shared_->data_folder = std::move(data_folder);
}

void StoreService::register_commands(CommandTable& table) {
  const auto op = [](const char* name) { return plugin_key("store", name); };
  table.add_sync(op("load"), [shared = shared_](const Invocation& call) { return load(*shared, call); });
  table.add_sync(op("get_store"), [shared = shared_](const Invocation& call) {
    const std::filesystem::path file = resolved(*shared, arg<std::string>(call, "path"));
    std::lock_guard lock(shared->mutex);
    auto it = shared->by_path.find(file);
    // Closing a rid leaves its by_path entry behind, so the table is asked too and a closed store
    // answers null.
    if (it == shared->by_path.end() || !resources(call)->get<Store>(it->second.rid)) return Json(nullptr);
    return Json(it->second.rid);
  });
  table.add_sync(op("get"), [](const Invocation& call) {
    std::optional<Json> value = store_of(call)->get(arg<std::string>(call, "key"));
    // The second element tells a stored null apart from a missing key.
    return Json::array({value ? *value : Json(nullptr), value.has_value()});
  });
  table.add_sync(op("set"), [](const Invocation& call) {
    auto store = store_of(call);
    store->set(arg<std::string>(call, "key"), arg<Json>(call, "value"));
    return Json(nullptr);
  });
  table.add_sync(op("has"),
                 [](const Invocation& call) { return Json(store_of(call)->has(arg<std::string>(call, "key"))); });
  table.add_sync(op("delete"),
                 [](const Invocation& call) { return Json(store_of(call)->remove(arg<std::string>(call, "key"))); });
  table.add_sync(op("clear"), [](const Invocation& call) {
    store_of(call)->clear();
    return Json(nullptr);
  });
  table.add_sync(op("reset"), [](const Invocation& call) {
    store_of(call)->reset();
    return Json(nullptr);
  });
  table.add_sync(op("keys"), [](const Invocation& call) {
    const Json all = store_of(call)->entries();
    Json keys = Json::array();
    for (const auto& [key, value] : all.items()) keys.push_back(key);
    return keys;
  });
  table.add_sync(op("values"), [](const Invocation& call) {
    const Json all = store_of(call)->entries();
    Json values = Json::array();
    for (const auto& [key, value] : all.items()) values.push_back(value);
    return values;
  });
  table.add_sync(op("entries"), [](const Invocation& call) {
    const Json all = store_of(call)->entries();
    Json entries = Json::array();
    for (const auto& [key, value] : all.items()) entries.push_back(Json::array({key, value}));
    return entries;
  });
  // Counts the members of a copy of the store's entries object.
  table.add_sync(op("length"), [](const Invocation& call) { return Json(store_of(call)->entries().size()); });
  table.add_sync(op("reload"), [](const Invocation& call) {
    auto store = store_of(call);
    // An absent ignoreDefaults means false.
    const bool ignore_defaults = call.args.contains("ignoreDefaults") && arg<bool>(call, "ignoreDefaults");
    if (Status reloaded = store->reload(ignore_defaults); !reloaded.ok()) throw CommandError(reloaded.error());
    return Json(nullptr);
  });
  // Off the main thread: a save waits for the disk.
  table.add_async(op("save"), [](const Invocation& call, const Responder& reply) {
    // A failed save rejects with the store's own message rather than throwing.
    if (Status saved = store_of(call)->save(); !saved.ok()) reply.reject(saved.error());
    else reply.resolve(nullptr);
  });
}

void StoreService::on_exit() {
  std::lock_guard lock(shared_->mutex);
  // The mutex keeps loads from changing by_path during the walk. Entries whose store is gone are
  // skipped, and a failed save is only logged, so the remaining stores are still saved.
  for (auto& [path, opened] : shared_->by_path) {
    auto store = opened.store.lock();
    if (!store) continue;
    if (Status saved = store->save_if_changed(); !saved.ok())
      log_line("failed to save store " + path.string() + " with error " + saved.error());
  }
}

}  // namespace nivo::shell
