#pragma once

#include <cstddef>
#include <string>

#include "platform/Result.h"

// Reading an input whole: a regular file, or a pipe read to its end (a
// named pipe, or what `<(...)` and /dev/stdin give). A named pipe with no
// writer is refused at once, where a plain open would wait for one forever;
// devices, sockets and folders are refused.

// Why an input could not be read: the reason for the message's tail.
struct InputError {
  enum class Kind {
    System,     // the system's reason: "No such file or directory"
    WrongKind,  // a folder, a device, a socket, a pipe with no writer
    TooLarge,   // more bytes than the most asked for; no reason
  };
  Kind kind = Kind::System;
  std::string reason;
};

// The bytes of the file at path, at most maxBytes of them.
[[nodiscard]] Result<std::string, InputError> readInputFile(const std::string& path,
                                                            std::size_t maxBytes);
