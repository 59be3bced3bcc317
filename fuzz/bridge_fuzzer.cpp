// Feeds arbitrary bytes to the host's page-call path as the bridge would:
// the envelope parse, the permission table, the dispatcher and the real
// command table, on a manual clock. Every input must get exactly one
// well-formed reply, and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/assemble.h"
#include "base/json.h"
#include "base/outside_json.h"
#include "config/context.h"
#include "config/window_config.h"
#include "shell/builder.h"
#include "shell/manual_runtime.h"

namespace {

using namespace nivo;

[[noreturn]] void fail(const std::string& why, std::string_view input, const std::string& reply) {
  std::fprintf(stderr, "bridge fuzzer: %s\n  input: %.*s\n  reply: %s\n", why.c_str(), int(input.size()), input.data(),
               reply.c_str());
  std::abort();
}

// The program as `run` assembles it, minus the window system: no back end,
// so window and tray work happens inline and finds nothing to act on.
struct Program {
  std::shared_ptr<shell::ManualRuntime> runtime = std::make_shared<shell::ManualRuntime>();
  shell::Builder builder{runtime};
  config::Context context = config::generate_context();
  shell::AppContext app_context = app::shell_context(context);
  shell::AppHooks hooks;

  Program() {
    app::assemble(builder);
    hooks = builder.build(app_context);
  }
};

// {"id": same as the call's (null when it had none or it cannot be read), "ok": bool, and
// "value" when ok or a string "error" when not}, nothing else.
void check_reply(std::string_view input, const std::string& reply) {
  const Json r = Json::parse(reply, nullptr, false);
  if (!r.is_object() || r.size() != 3 || !r.contains("id") || !r.contains("ok") || !r["ok"].is_boolean())
    fail("the reply is not an envelope", input, reply);
  if (r["ok"].get<bool>() ? !r.contains("value") : !(r.contains("error") && r["error"].is_string()))
    fail("the reply has neither a value nor an error text", input, reply);
  // The id as the program reads outside JSON (half a surrogate pair is
  // U+FFFD there); of a message that cannot be read whole, the leading id.
  const Result<Json> call = parse_outside_json(input, kPageMessageLimits);
  const Json id = !call.ok() ? leading_member(input, "id", kPageMessageLimits).value_or(Json(nullptr))
                  : call.value().is_object() && call.value().contains("id") ? call.value()["id"]
                                                                            : Json(nullptr);
  if (r["id"] != id) fail("the reply does not carry the call's id", input, reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Program program;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  int replies = 0;
  std::string reply;
  program.hooks.on_page_message(config::kMainWindow, input, std::nullopt, [&](std::string envelope) {
    ++replies;
    reply = std::move(envelope);
  });
  program.runtime->run_ready();
  if (replies != 1) fail("expected exactly one reply, got " + std::to_string(replies), input, reply);
  check_reply(input, reply);

  // Let a countdown that the input started tick, so the loop is fuzzed too
  // and its sleeps never pile up.
  program.runtime->advance(shell::Millis(1000));
  return 0;
}
