#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

// The one way the newer rooms report a failure: a value or the reason it
// could not be had. Plain C++, for the Qt rooms and the Qt-free ones alike.

// Why something failed or was refused: one line that names the place and
// says what went wrong (for an input, what is accepted).
struct Error {
  std::string message;
};

// A value, or the error that stopped it.
template <class T, class E = Error>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value converts
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: so does an error

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  // The value; only when ok().
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  // The error; only when !ok().
  [[nodiscard]] const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Done, or the error that stopped it.
template <class E>
class Result<void, E> {
 public:
  Result() = default;                            // done
  Result(E error) : error_(std::move(error)) {}  // NOLINT: an error converts

  [[nodiscard]] bool ok() const noexcept { return !error_.has_value(); }
  // The error; only when !ok().
  [[nodiscard]] const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;
