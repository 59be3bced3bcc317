#pragma once
// The host's side of a page channel: a stream of messages for one command
// (download progress, say). The page passes it as "__CHANNEL__:<id>" and
// hears each message as the event "__channel__:<id>".
#include <cstdint>

#include "app.h"
#include "base/error.h"
#include "base/json.h"

namespace nivo::shell {

class Channel {
 public:
  // Reads a channel argument as the page sends it.
  static Result<Channel> from_arg(const Json& value);

  std::uint64_t id() const { return id_; }
  Status send(const AppHandle& app, const Json& message) const;

 private:
  explicit Channel(std::uint64_t id) : id_(id) {}
  std::uint64_t id_;
};

}  // namespace nivo::shell
