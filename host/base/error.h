#pragma once
// How every layer of the host reports an outcome: success, or the text of
// why not. The texts are what the page and standard error show, so they are
// plain strings rather than codes.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>

namespace nivo {

using Error = std::string;

class [[nodiscard]] Status {
 public:
  static Status success() { return Status(); }
  static Status failure(Error error) { return Status(std::move(error)); }

  bool ok() const { return !error_; }
  // Only for a failed status.
  const Error& error() const { return *error_; }

  friend bool operator==(const Status&, const Status&) = default;
  friend void PrintTo(const Status& s, std::ostream* os) { *os << (s.ok() ? "success" : "failure: " + s.error()); }

 private:
  Status() = default;
  explicit Status(Error error) : error_(std::move(error)) {}
  std::optional<Error> error_;
};

// A value, or the text of why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor): a value is a result
  static Result failure(Error e) { return Result(std::in_place_index<1>, std::move(e)); }
  // A failed status as a failed result; a successful status has no value to give.
  static Result failure(const Status& failed) { return failure(failed.error()); }

  bool ok() const { return v_.index() == 0; }
  const T& value() const { return std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const Error& error() const { return std::get<1>(v_); }
  Status status() const { return ok() ? Status::success() : Status::failure(error()); }

 private:
  template <std::size_t I, class A>
  Result(std::in_place_index_t<I> i, A&& a) : v_(i, std::forward<A>(a)) {}
  std::variant<T, Error> v_;
};

}  // namespace nivo
