#pragma once
// Calling commands in host unit tests as the page would.
#include <memory>
#include <string>

#include "base/json.h"
#include "shell/app.h"
#include "shell/dispatch.h"
#include "shell/manual_runtime.h"

namespace nivo::shell::testing {

// The window the test's calls come from.
inline constexpr const char* kCallingWindow = "main";

// NOLINTNEXTLINE(bugprone-exception-escape): a null Json is built without allocating
struct Reply {
  bool answered = false;
  bool ok = false;
  Json value;
};

// Dispatches `command` through `table` and returns its reply. With a
// runtime, its ready tasks run first, so an asynchronous command can answer.
inline Reply call(const CommandTable& table, const AppHandle& app, const std::string& command,
                  Json args = Json::object(), ManualRuntime* runtime = nullptr) {
  auto reply = std::make_shared<Reply>();
  table.dispatch(Invocation{command, std::move(args), kCallingWindow, app},
                 Responder([reply](bool ok, const Json& value) {
                   *reply = Reply{true, ok, value};
                 }));
  if (runtime) runtime->run_ready();
  return *reply;
}

// Arguments as they arrive from the page: parsed JSON text, so a
// non-negative integer is an unsigned JSON number.
inline Json page_args(const std::string& text) { return Json::parse(text); }

}  // namespace nivo::shell::testing
