#pragma once
// Events from the host to every listener: each web view and any host-side
// listener. The payload is serialised once per emit.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace nivo::shell {

using EventListener = std::function<Status(const std::string& event, const std::string& payload_json)>;

class Events {
 public:
  using ListenerId = std::uint64_t;

  ListenerId add_listener(EventListener listener);
  void remove_listener(ListenerId id);

  // Delivers to every listener in the order they were added. Fails with
  // the first listener's failure, after all have been tried.
  Status emit(const std::string& event, const Json& payload) const;

 private:
  mutable std::mutex mutex_;
  ListenerId next_ = 1;
  std::map<ListenerId, EventListener> listeners_;
};

}  // namespace nivo::shell
