// The outcome of an I/O or network operation: a value or an error text. Errors are
// plain sentences for the log ("connection refused", "no such file: crc"); nothing is
// thrown across the frame loop.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace Terrace {

struct Error {
  std::string message;
};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Error error) : state_(std::move(error)) {}  // NOLINT
  // From a result whose value converts implicitly (a derived class's pointer to its base's).
  template <class U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<U &&, T>)
  Result(Result<U>&& other)  // NOLINT
      : state_(other.Ok() ? std::variant<T, Error>(std::in_place_index<0>, std::move(other).Value())
                          : std::variant<T, Error>(std::in_place_index<1>, Error{other.ErrorText()})) {}

  bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() & {
    assert(Ok() && "Value() of a failed result");
    return std::get<0>(state_);
  }
  const T& Value() const& {
    assert(Ok() && "Value() of a failed result");
    return std::get<0>(state_);
  }
  T&& Value() && {
    assert(Ok() && "Value() of a failed result");
    return std::get<0>(std::move(state_));
  }
  T ValueOr(T fallback) const { return Ok() ? std::get<0>(state_) : std::move(fallback); }
  // Empty when the result is a success.
  const std::string& ErrorText() const {
    static const std::string none;
    return Ok() ? none : std::get<1>(state_).message;
  }

 private:
  std::variant<T, Error> state_;
};

// A success without a value, or an error.
class Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error.message)), failed_(true) {}  // NOLINT
  bool Ok() const { return !failed_; }
  explicit operator bool() const { return Ok(); }
  const std::string& ErrorText() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace Terrace
