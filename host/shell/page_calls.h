#pragma once
// The page's calls into the host. A bridge message is the JSON text
// {"id": any, "cmd": "name", "args": {...}}; its reply is
// {"id": same, "ok": true, "value": v} or {"id": same, "ok": false, "error": text}.
// Every message gets exactly one reply, whatever its bytes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app.h"
#include "base/error.h"
#include "dispatch.h"
#include "platform/app_context.h"
#include "platform/backend.h"

namespace nivo::shell {

// The reply text to a message that could not be read as a call.
inline constexpr const char* kMalformedCallText = "malformed call from the page";

class PageCalls {
 public:
  PageCalls(CommandTable commands, Permission allowed, AppHandle app);

  // Reads `message` from the page of `window`, checks the permission and
  // dispatches it; `refusal` (set by the back end) answers it at once
  // instead. The reply may come later and from any thread.
  void handle(const std::string& window, std::string_view message, const std::optional<Error>& refusal,
              PageReply reply) const;

 private:
  CommandTable commands_;
  Permission allowed_;
  AppHandle app_;
};

}  // namespace nivo::shell
