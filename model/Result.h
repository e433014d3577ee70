#pragma once

#include <string>
#include <utility>
#include <variant>

// Why an input was refused: one line that names the place and says what is
// accepted.
struct Error {
  std::string message;
};

// A value or the error that stopped it.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT: a value converts
  Result(Error error) : state_(std::move(error)) {}  // NOLINT: so does an error

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  // The value; only when ok().
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  // The error; only when !ok().
  [[nodiscard]] const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};
