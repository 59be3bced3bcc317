#pragma once
// The command dispatcher: one table from command name to handler, the
// shell-supplied values, and the shell's exact refusal texts.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "app.h"
#include "base/error.h"
#include "base/json.h"

namespace nivo::shell {

// How a command's answer gets back to the page. Any thread; the first answer wins.
class Responder {
 public:
  using Send = std::function<void(bool ok, const Json& value_or_error)>;
  explicit Responder(Send send);
  void resolve(const Json& value) const;
  void reject(const Error& error) const;

 private:
  struct Once;
  std::shared_ptr<Once> once_;
};

struct Invocation {
  std::string command;
  Json args = Json::object();
  std::string window_label;  // the window whose page called
  AppHandle app;
};

// Thrown by handlers (and by the helpers below) to refuse a call with a text.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "Command <name> not found" / "Command <name> not allowed by ACL".
Error not_found_text(const std::string& command);
Error not_allowed_text(const std::string& command);
Error invalid_args_text(const std::string& command, const std::string& key, const std::string& detail);
Error state_not_managed_text(const std::string& command, const std::string& field);

// Reads argument `key` as T (std::string, bool, std::uint64_t, std::int64_t,
// double or Json) or throws CommandError with the invalid-args text.
template <class T>
T arg(const Invocation& call, const std::string& key);

template <>
std::string arg<std::string>(const Invocation& call, const std::string& key);
template <>
std::uint64_t arg<std::uint64_t>(const Invocation& call, const std::string& key);
template <>
std::int64_t arg<std::int64_t>(const Invocation& call, const std::string& key);
template <>
bool arg<bool>(const Invocation& call, const std::string& key);
template <>
double arg<double>(const Invocation& call, const std::string& key);
template <>
Json arg<Json>(const Invocation& call, const std::string& key);

// The managed value of type T, or CommandError with the state-not-managed
// text naming `field`, the handler's parameter.
template <class T>
std::shared_ptr<T> managed(const Invocation& call, const std::string& field) {
  auto v = call.app.try_state<T>();
  if (!v) throw CommandError(state_not_managed_text(call.command, field));
  return v;
}

class CommandTable {
 public:
  // Runs on the calling thread; returns the reply or throws CommandError.
  using SyncHandler = std::function<Json(const Invocation&)>;
  // Runs as a task on the runtime; answers through the responder, at once
  // or later. A CommandError thrown before it answers becomes the reply.
  using AsyncHandler = std::function<void(const Invocation&, const Responder&)>;

  void add_sync(const std::string& name, SyncHandler handler);
  void add_async(const std::string& name, AsyncHandler handler);
  bool contains(const std::string& name) const { return handlers_.count(name) != 0; }

  // Looks the command up and runs it; every outcome goes to `responder`.
  // The caller has already checked permissions.
  void dispatch(Invocation call, const Responder& responder) const;

 private:
  struct Entry {
    SyncHandler sync;
    AsyncHandler async;
  };
  std::unordered_map<std::string, Entry> handlers_;
};

}  // namespace nivo::shell
