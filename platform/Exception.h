#pragma once

#include <stdexcept>
#include <string>

// The root of the errors that may reach the user from a click handler.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  [[nodiscard]] std::string Message() const { return what(); }
};

// Text that is not an integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
