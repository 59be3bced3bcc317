#include "page_calls.h"

#include <memory>
#include <utility>

#include "base/outside_json.h"

namespace nivo::shell {

namespace {

std::string envelope(const Json& id, bool ok, const Json& value_or_error) {
  Json e = Json::object();
  e["id"] = id;
  e["ok"] = ok;
  e[ok ? "value" : "error"] = value_or_error;
  // Replacement characters rather than an exception for any invalid UTF-8
  // that an error text or a stored value might carry.
  return e.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

PageCalls::PageCalls(CommandTable commands, Permission allowed, AppHandle app)
    : commands_(std::move(commands)), allowed_(std::move(allowed)), app_(std::move(app)) {}

void PageCalls::handle(const std::string& window, std::string_view message, const std::optional<Error>& refusal,
                       PageReply reply) const {
  Result<Json> parsed = parse_outside_json(message, kPageMessageLimits);
  if (!parsed.ok()) {
    // The page waits for the reply by its id, so the id is rescued from
    // whatever part of the message can still be read.
    const Json id = leading_member(message, "id", kPageMessageLimits).value_or(Json(nullptr));
    reply(envelope(id, false, std::string(kMalformedCallText) + ": " + parsed.error()));
    return;
  }
  Json& request = parsed.value();
  const bool has_id = request.is_object() && request.contains("id");
  const Json id = has_id ? request["id"] : Json(nullptr);
  if (!has_id || !request.contains("cmd") || !request["cmd"].is_string()) {
    reply(envelope(id, false, kMalformedCallText));
    return;
  }
  if (refusal) {
    reply(envelope(id, false, *refusal));
    return;
  }
  std::string command = request["cmd"].get<std::string>();
  if (allowed_ && !allowed_(command, window)) {
    reply(envelope(id, false, not_allowed_text(command)));
    return;
  }
  Json args = request.contains("args") ? std::move(request["args"]) : Json::object();
  commands_.dispatch(
      Invocation{std::move(command), std::move(args), window, app_},
      Responder([id, reply = std::move(reply)](bool ok, const Json& value) { reply(envelope(id, ok, value)); }));
}

}  // namespace nivo::shell
