#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace nivo {

// The text of a failure, as the shell and its services report it.
using Error = std::string;

// nullopt means success.
using Status = std::optional<Error>;

// A value or the text of why there is none.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result failure(Error e) { return Result(std::in_place_index<1>, std::move(e)); }

  bool ok() const { return v_.index() == 0; }
  const T& value() const { return std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  template <std::size_t I, class A>
  Result(std::in_place_index_t<I> i, A&& a) : v_(i, std::forward<A>(a)) {}
  std::variant<T, Error> v_;
};

}  // namespace nivo
