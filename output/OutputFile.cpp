#include "output/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr int kMaxSymlinks = 40;  // as the kernel's own limit

std::optional<int> descriptorNumber(std::string_view digits) {
  int n = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size() || n < 0) {
    return std::nullopt;
  }
  return n;
}

// Whether a canonical folder is this process's descriptor folder.
bool isOwnDescriptorFolder(const std::string& folder) {
  return folder == "/proc/self/fd" || folder == "/proc/" + std::to_string(::getpid()) + "/fd";
}

std::optional<std::string> canonicalFolder(const std::string& folder) {
  char* resolved = ::realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) {
    return std::nullopt;
  }
  std::string text(resolved);
  std::free(resolved);
  return text;
}

mode_t currentUmask() noexcept {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

OutputFile::OutputFile(std::string path, int standardOutput)
    : path_(std::move(path)), standardOutput_(standardOutput) {}

OutputFile::~OutputFile() {
  if (!committed_) {
    discard();
  }
  closeOwned();
}

std::string OutputFile::displayName() const {
  return path_ == "-" ? std::string("standard output") : path_;
}

std::string OutputFile::errorMessage() const {
  const std::string name = path_ == "-" ? displayName() : "'" + path_ + "'";
  return "cannot write " + name + ": " + std::strerror(error_ != 0 ? error_ : EIO);
}

bool OutputFile::fail(int error) noexcept {
  if (error_ == 0) {
    error_ = error != 0 ? error : EIO;
  }
  return false;
}

bool OutputFile::resolve() {
  if (kind_ != Kind::Unresolved) {
    return error_ == 0;
  }
  const auto useDescriptor = [this](int fd) {
    kind_ = Kind::Descriptor;
    descriptor_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      return fail(errno);
    }
    identity_ = {true, st.st_dev, st.st_ino, {}};
    return true;
  };
  if (path_ == "-") {
    return useDescriptor(standardOutput_);
  }
  if (path_.empty()) {
    return fail(ENOENT);
  }
  // Followed one link at a time, so that the folder a temporary file goes
  // into is the final target's, and a descriptor reached through a link
  // (/dev/stdout, /dev/fd/N) is recognised as one.
  std::string current = path_;
  for (int hop = 0; hop <= kMaxSymlinks; ++hop) {
    const std::size_t slash = current.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : current.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
      struct stat st {};
      if (::stat(current.c_str(), &st) != 0) {
        return fail(errno);
      }
      return fail(S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR);
    }
    const std::optional<std::string> canonical = canonicalFolder(folder);
    if (!canonical) {
      return fail(errno);
    }
    if (isOwnDescriptorFolder(*canonical)) {
      if (const std::optional<int> fd = descriptorNumber(name)) {
        return useDescriptor(*fd);
      }
    }
    target_ = (*canonical == "/" ? std::string() : *canonical) + "/" + name;
    struct stat st {};
    if (::lstat(target_.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        return fail(errno);
      }
      kind_ = Kind::Create;
      identity_ = {true, 0, 0, target_};
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string link(PATH_MAX, '\0');
      const ssize_t n = ::readlink(target_.c_str(), link.data(), link.size());
      if (n < 0) {
        return fail(errno);
      }
      link.resize(static_cast<std::size_t>(n));
      current = !link.empty() && link.front() == '/' ? link : *canonical + "/" + link;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      return fail(EISDIR);
    }
    kind_ = S_ISREG(st.st_mode) ? Kind::Replace : Kind::Special;
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    identity_ = {true, st.st_dev, st.st_ino, {}};
    return true;
  }
  return fail(ELOOP);
}

bool OutputFile::open() {
  if (!resolve()) {
    return false;
  }
  if (fd_ >= 0) {
    return true;
  }
  switch (kind_) {
    case Kind::Descriptor: {
      const int flags = ::fcntl(descriptor_, F_GETFL);
      if (flags < 0) {
        return fail(errno);
      }
      if ((flags & O_ACCMODE) == O_RDONLY) {
        return fail(EBADF);
      }
      fd_ = descriptor_;
      ownsFd_ = false;
      break;
    }
    case Kind::Special:
      // In place, without truncation: a device or a pipe has nothing to keep.
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) {
        return fail(errno);
      }
      ownsFd_ = true;
      break;
    case Kind::Replace:
    case Kind::Create: {
      const std::size_t slash = target_.rfind('/');
      std::string name = target_.substr(0, slash + 1) + "." + target_.substr(slash + 1) + ".XXXXXX";
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ < 0) {
        return fail(errno);
      }
      ownsFd_ = true;
      temporary_ = std::move(name);
      // The new file takes the old one's permissions (and, where allowed, its
      // owner); a new file gets what the umask gives any other.
      const mode_t mode = kind_ == Kind::Replace ? mode_ : (0666 & ~currentUmask());
      if (kind_ == Kind::Replace) {
        [[maybe_unused]] const int ignored = ::fchown(fd_, owner_, group_);
      }
      if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        discard();
        return fail(error);
      }
      break;
    }
    case Kind::Unresolved:
      return fail(EINVAL);
  }
  buffer_.reserve(kBufferSize);
  return true;
}

bool OutputFile::writeAll(const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::flushBuffer() noexcept {
  const bool ok = writeAll(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (error_ != 0) {
    return false;
  }
  if (fd_ < 0 || finished_) {
    return fail(EBADF);
  }
  const char* bytes = static_cast<const char*>(data);
  if (buffer_.size() + size > kBufferSize) {
    if (!flushBuffer()) {
      return false;
    }
    if (size >= kBufferSize) {
      return writeAll(bytes, size);
    }
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

bool OutputFile::finish() {
  if (error_ != 0) {
    return false;
  }
  if (finished_) {
    return true;
  }
  if (fd_ < 0) {
    return fail(EBADF);
  }
  if (!flushBuffer()) {
    return false;
  }
  if (!temporary_.empty() && ::fsync(fd_) != 0) {
    // Synced before any rename, so that a crash leaves the old file or the
    // whole new one.
    return fail(errno);
  }
  if (ownsFd_) {
    const int fd = std::exchange(fd_, -1);
    ownsFd_ = false;
    if (::close(fd) != 0 && errno != EINTR) {
      return fail(errno);
    }
  }
  finished_ = true;
  return true;
}

bool OutputFile::commit() {
  if (!finish()) {
    return false;
  }
  if (!temporary_.empty()) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      return fail(errno);
    }
    temporary_.clear();
  }
  committed_ = true;
  return true;
}

void OutputFile::discard() noexcept {
  if (!temporary_.empty()) {
    closeOwned();
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  buffer_.clear();
}

void OutputFile::closeOwned() noexcept {
  if (fd_ >= 0 && ownsFd_) {
    ::close(fd_);
  }
  fd_ = -1;
  ownsFd_ = false;
}

void reserveStandardDescriptors() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDONLY);
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
  }
}
