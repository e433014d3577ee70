#include "platform/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

InputError systemError() {
  return {InputError::Kind::System, std::strerror(errno)};
}

// A descriptor closed on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  [[nodiscard]] int get() const noexcept { return fd_; }

 private:
  int fd_;
};

std::optional<InputError> refusedKind(mode_t mode) {
  if (S_ISDIR(mode)) {
    return InputError{InputError::Kind::WrongKind, "a folder"};
  }
  if (!S_ISREG(mode) && !S_ISFIFO(mode)) {
    return InputError{InputError::Kind::WrongKind,
                      "neither a regular file nor a pipe (a device or a socket)"};
  }
  return std::nullopt;
}

ssize_t readSome(int fd, char* into, std::size_t size) {
  ssize_t n = 0;
  do {
    n = ::read(fd, into, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

Result<std::string, InputError> readInputFile(const std::string& path, std::size_t maxBytes) {
  // Checked before opening, so that no device is opened at all.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    return systemError();
  }
  if (auto refused = refusedKind(named.st_mode)) {
    return *refused;
  }
  // Without O_NONBLOCK, opening a named pipe waits until a writer comes.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    return systemError();
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) {
    return systemError();
  }
  if (auto refused = refusedKind(opened.st_mode)) {
    return *refused;
  }
  std::string bytes;
  char buffer[65536];
  const auto take = [&](ssize_t n) {
    bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes.size() > maxBytes;
  };
  if (S_ISFIFO(opened.st_mode)) {
    // The end at once: no writer holds the pipe, and nothing is in it. A
    // writer that has not written yet reads as EAGAIN.
    const ssize_t first = readSome(fd.get(), buffer, sizeof buffer);
    if (first == 0) {
      return InputError{InputError::Kind::WrongKind, "a pipe with no writer and nothing in it"};
    }
    if (first < 0 && errno != EAGAIN) {
      return systemError();
    }
    if (first > 0 && take(first)) {
      return InputError{InputError::Kind::TooLarge, ""};
    }
  }
  // Now the writer is there: wait for its data, to its end.
  if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
    return systemError();
  }
  for (;;) {
    const ssize_t n = readSome(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      return systemError();
    }
    if (n == 0) {
      return bytes;
    }
    if (take(n)) {
      return InputError{InputError::Kind::TooLarge, ""};
    }
  }
}
