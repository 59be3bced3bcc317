/*
 * Reads the page's "__CHANNEL__:<id>" argument into a Channel and sends each message as the event
 * "__channel__:<id>".
 */
#include "channel.h"

#include <charconv>
#include <string>

namespace nivo::shell {

namespace {
constexpr std::string_view kArgPrefix = "__CHANNEL__:";
}  // namespace

Result<Channel> Channel::from_arg(const Json& value) {
  // A non-string value becomes empty text and so fails the prefix check below.
  const std::string text = value.is_string() ? value.get<std::string>() : std::string();
  if (text.rfind(kArgPrefix, 0) != 0)
    return Result<Channel>::failure("invalid type: expected a channel, found " + value.dump());
  std::uint64_t id = 0;
  const char* first = text.data() + kArgPrefix.size();
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, id);
  // from_chars takes no sign, so "__CHANNEL__:-1", "__CHANNEL__:12x" and "__CHANNEL__:" all fail,
  // as does an id past the u64 range.
  if (ec != std::errc() || end != last || first == last)
    return Result<Channel>::failure("invalid type: expected a channel, found " + value.dump());
  return Channel(id);
}

Status Channel::send(const AppHandle& app, const Json& message) const {
  return app.emit("__channel__:" + std::to_string(id_), message);
}

}  // namespace nivo::shell
