#pragma once
// Objects held on the host for the page, named to it by a numeric id (`rid`).
#include <cstdint>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace nivo::shell {

class ResourceTable {
 public:
  using Rid = std::uint32_t;

  template <class T>
  Rid add(std::shared_ptr<T> resource) {
    std::lock_guard lock(mutex_);
    const Rid rid = next_++;
    items_.emplace(rid, Item{std::type_index(typeid(T)), std::move(resource)});
    return rid;
  }

  template <class T>
  std::shared_ptr<T> get(Rid rid) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(rid);
    if (it == items_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(it->second.value);
  }

  // Returns false when there was no such resource.
  bool close(Rid rid) {
    std::lock_guard lock(mutex_);
    return items_.erase(rid) != 0;
  }

 private:
  mutable std::mutex mutex_;
  Rid next_ = 1;
  struct Item {
    std::type_index type;
    std::shared_ptr<void> value;
  };
  std::unordered_map<Rid, Item> items_;
};

}  // namespace nivo::shell
