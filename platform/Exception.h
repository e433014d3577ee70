#pragma once

#include <stdexcept>
#include <string>

// The root of the errors that may reach the user from a click handler.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message), message_(message) {}
  // The whole message, also past an embedded NUL that what() would stop at.
  [[nodiscard]] const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// Text that is not an integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
