/*
 * Runs page commands: a table from command names to sync or async handlers, argument readers that
 * throw CommandError with fixed texts, and a Responder whose shared flag lets only the first
 * answer through. dispatch runs a sync handler on the calling thread and an async one as a runtime
 * task, turning a thrown CommandError into a rejection in both cases.
 */
#include "dispatch.h"

#include <atomic>
#include <limits>

namespace nivo::shell {

// Shared by every copy of a Responder, so copies held by tasks on other threads all see one flag.
struct Responder::Once {
  Send send;
  std::atomic<bool> done{false};
};

Responder::Responder(Send send) : once_(std::make_shared<Once>()) { once_->send = std::move(send); }

void Responder::resolve(const Json& value) const {
  // exchange sets the flag and reads the old value in one step, so of racing callers only the
  // first sends.
  if (!once_->done.exchange(true)) once_->send(true, value);
}

void Responder::reject(const Error& error) const {
  if (!once_->done.exchange(true)) once_->send(false, Json(error));
}

Error not_found_text(const std::string& command) { return "Command " + command + " not found"; }

Error not_allowed_text(const std::string& command) { return "Command " + command + " not allowed by ACL"; }

Error invalid_args_text(const std::string& command, const std::string& key, const std::string& detail) {
  return "invalid args `" + key + "` for command `" + command + "`: " + detail;
}

Error state_not_managed_text(const std::string& command, const std::string& field) {
  return "state not managed for field `" + field + "` on command `" + command +
         "`. You must call `.manage()` before using this command";
}

namespace {

// How a JSON value is named in a wrong-type detail, e.g. "integer `-3`".
std::string describe(const Json& v) {
  // Strings keep their quotes, e.g. the string "5" becomes `string "5"`; arrays and objects are
  // named without their contents.
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

const Json& require(const Invocation& call, const std::string& key) {
  // Args that are not an object are reported as a missing key.
  if (!call.args.is_object() || !call.args.contains(key))
    throw CommandError(
        invalid_args_text(call.command, key, "command " + call.command + " missing required key " + key));
  return call.args.at(key);
}

// Marked noreturn so the readers below may end on it without a return.
[[noreturn]] void wrong(const Invocation& call, const std::string& key, const std::string& what) {
  throw CommandError(invalid_args_text(call.command, key, what));
}

}  // namespace

template <>
std::string arg<std::string>(const Invocation& call, const std::string& key) {
  const Json& v = require(call, key);
  if (!v.is_string()) wrong(call, key, "invalid type: " + describe(v) + ", expected a string");
  return v.get<std::string>();
}

template <>
std::uint64_t arg<std::uint64_t>(const Invocation& call, const std::string& key) {
  const Json& v = require(call, key);
  // A signed value that is not negative is accepted, e.g. 5 from Json {{"minutes", 5}}; a negative
  // integer gives "invalid value"; floats, including a literal past u64 such as
  // 18446744073709551616 that parses as float, give "invalid type".
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // Values built in code may hold a non-negative number as signed.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return std::uint64_t(v.get<std::int64_t>());
  if (v.is_number_integer()) wrong(call, key, "invalid value: " + describe(v) + ", expected u64");
  wrong(call, key, "invalid type: " + describe(v) + ", expected u64");
}

template <>
std::int64_t arg<std::int64_t>(const Invocation& call, const std::string& key) {
  const Json& v = require(call, key);
  // The JSON library counts unsigned numbers as integers too, hence the extra test; unsigned
  // values up to INT64_MAX convert, larger ones give "invalid value".
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
    return std::int64_t(v.get<std::uint64_t>());
  if (v.is_number_unsigned()) wrong(call, key, "invalid value: " + describe(v) + ", expected i64");
  wrong(call, key, "invalid type: " + describe(v) + ", expected i64");
}

template <>
bool arg<bool>(const Invocation& call, const std::string& key) {
  const Json& v = require(call, key);
  if (!v.is_boolean()) wrong(call, key, "invalid type: " + describe(v) + ", expected a boolean");
  return v.get<bool>();
}

template <>
double arg<double>(const Invocation& call, const std::string& key) {
  const Json& v = require(call, key);
  // Integers pass too and are read as double.
  if (!v.is_number()) wrong(call, key, "invalid type: " + describe(v) + ", expected f64");
  return v.get<double>();
}

template <>
Json arg<Json>(const Invocation& call, const std::string& key) {
  // Only presence is checked: any value, null included, comes back.
  return require(call, key);
}

void CommandTable::add_sync(const std::string& name, SyncHandler handler) {
  // Registering a name again replaces its handler, whether sync or async.
  handlers_[name] = Entry{std::move(handler), nullptr};
}

void CommandTable::add_async(const std::string& name, AsyncHandler handler) {
  handlers_[name] = Entry{nullptr, std::move(handler)};
}

void CommandTable::dispatch(Invocation call, const Responder& responder) const {
  auto it = handlers_.find(call.command);
  if (it == handlers_.end()) {
    responder.reject(not_found_text(call.command));
    return;
  }
  if (it->second.sync) {
    try {
      // Only CommandError becomes a rejection; any other exception leaves dispatch to the caller.
      responder.resolve(it->second.sync(call));
    } catch (const CommandError& e) {
      responder.reject(e.what());
    }
    return;
  }
  // The handler is copied into the task so it does not point into the table; the responder copy
  // shares the one flag.
  AsyncHandler handler = it->second.async;
  Runtime& rt = call.app.runtime();
  rt.spawn([handler = std::move(handler), call = std::move(call), responder]() {
    try {
      // If the handler throws after answering, the later reject is ignored by the flag.
      handler(call, responder);
    } catch (const CommandError& e) {
      responder.reject(e.what());
    }
  });
}

}  // namespace nivo::shell
