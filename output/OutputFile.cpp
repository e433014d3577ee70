#include "output/OutputFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

// Every file is replaced or none is: a target is exchanged with its
// temporary file (renameat2 with RENAME_EXCHANGE), so that until the last
// output of a run is in place each old file still exists under the
// temporary's name and a failure, or a signal, swaps it back. Checking
// beforehand cannot foresee everything a rename may refuse (a sticky folder,
// an immutable file, a full folder, a file changed meanwhile), and would
// race with whatever changes the folder; an exchange is the rename itself.
// Where a folder takes no temporary file but the file in it is writable, the
// output is refused with the folder's reason rather than written in place
// as a shell would: in place, a failure half-way (a full disk, a later
// output, a signal) destroys the old content, which is what this module
// exists to prevent; `--output /dev/stdout > FILE` is there for whoever
// wants the shell's way.

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr int kMaxSymlinks = 40;  // as the kernel's own limit
constexpr int kNameAttempts = 100;
constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
constexpr long kPosixNameMax = 14;  // what every file system takes
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

using Undo = OutputFile::Undo;

// What a signal handler must undo: every output with something on disk.
// The lock keeps the handler out while a step changes the disk and the
// list together, and keeps every step out once a handler has begun.
struct PendingOutputs {
  static constexpr int kFree = 0;
  static constexpr int kChanging = 1;
  static constexpr int kDying = 2;
  std::atomic<int> lock{kFree};
  Undo* head = nullptr;
};

PendingOutputs gPending;

sigset_t handledSignals() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) {
    sigaddset(&set, signal);
  }
  return set;
}

// Takes the lock for `kind`; a second comer waits, or, once the process is
// dying, stops here until the handler's signal ends it.
void acquire(int kind) noexcept {
  int expected = PendingOutputs::kFree;
  while (!gPending.lock.compare_exchange_weak(expected, kind, std::memory_order_acquire)) {
    if (expected == PendingOutputs::kDying) {
      for (;;) {
        ::pause();
      }
    }
    expected = PendingOutputs::kFree;
  }
}

// One step that changes the disk and the list together. The handled signals
// are blocked on this thread meanwhile, so that its own handler cannot wait
// on it; a handler on another thread waits for the step to end.
class Section {
 public:
  Section() noexcept {
    const sigset_t set = handledSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
    acquire(PendingOutputs::kChanging);
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  ~Section() {
    gPending.lock.store(PendingOutputs::kFree, std::memory_order_release);
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }

 private:
  sigset_t saved_{};
};

// Under a Section: the new state, in the list while there is anything to undo.
void setState(Undo& undo, Undo::State state) noexcept {
  const bool listed = undo.state != Undo::State::None;
  const bool list = state != Undo::State::None;
  undo.state = state;
  if (list && !listed) {
    undo.next = gPending.head;
    undo.previous = nullptr;
    if (gPending.head != nullptr) {
      gPending.head->previous = &undo;
    }
    gPending.head = &undo;
  } else if (!list && listed) {
    (undo.previous != nullptr ? undo.previous->next : gPending.head) = undo.next;
    if (undo.next != nullptr) {
      undo.next->previous = undo.previous;
    }
    undo.next = undo.previous = nullptr;
  }
}

// Back to the old content, with nothing of ours left: system calls only, for
// the signal handler too. An old file that cannot be swapped back stays
// under the temporary's name rather than be removed.
void undoOnDisk(const Undo& undo) noexcept {
  const char* temporary = undo.temporary.c_str();
  const char* target = undo.target.c_str();
  switch (undo.state) {
    case Undo::State::None:
      break;
    case Undo::State::Named:
      ::unlink(temporary);
      break;
    case Undo::State::Created:
      ::unlink(target);
      break;
    case Undo::State::Exchanged:
      if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
        ::unlink(temporary);
      }
      break;
    case Undo::State::BackedUp:
      ::rename(temporary, target);
      break;
  }
}

void undoAndDie(int signal) {
  acquire(PendingOutputs::kDying);
  for (const Undo* undo = gPending.head; undo != nullptr; undo = undo->next) {
    undoOnDisk(*undo);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

int systemOpen(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

int systemLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return ::linkat(fromFolder, from, toFolder, to, flags);
}

int systemRenameat2(int fromFolder, const char* from, int toFolder, const char* to,
                    unsigned flags) {
  return ::renameat2(fromFolder, from, toFolder, to, flags);
}

// Whether a rename flag is beyond this kernel or file system.
bool unsupported(int error) noexcept {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// A name beside the target, ".NAME.XXXXXX", the name cut short where the
// folder's file system would refuse it: it fits whenever the target's own
// name does.
std::string temporaryName(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
  const std::string_view name = std::string_view(target).substr(slash + 1);
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t longest = std::max<std::size_t>(
      name.size(), static_cast<std::size_t>(nameMax > 0 ? nameMax : kPosixNameMax));
  const std::size_t length = std::min(1 + name.size() + kSuffix, longest);
  const std::size_t stem = length > 1 + kSuffix ? length - 1 - kSuffix : 0;
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kSuffix - 1] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long seed = static_cast<unsigned long>(now.tv_nsec) ^
                         (static_cast<unsigned long>(::getpid()) << 20) ^
                         reinterpret_cast<std::uintptr_t>(&now);
    for (unsigned char& c : random) {
      seed = seed * 6364136223846793005UL + 1442695040888963407UL;
      c = static_cast<unsigned char>(seed >> 33);
    }
  }
  std::string text = target.substr(0, slash + 1) + "." + std::string(name.substr(0, stem)) + ".";
  for (const unsigned char c : random) {
    text += kAlphabet[c % kAlphabet.size()];
  }
  return text;
}

std::string descriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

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

const OutputSystem& systemCalls() noexcept {
  static const OutputSystem calls{systemOpen, ::fsync, systemLinkat, systemRenameat2};
  return calls;
}

OutputFile::OutputFile(std::string path, int standardOutput, const OutputSystem& system)
    : path_(std::move(path)), standardOutput_(standardOutput), system_(&system) {}

OutputFile::~OutputFile() {
  if (!committed_) {
    discard();
  }
  closeOwned();
}

std::string OutputFile::displayName() const {
  return path_ == "-" ? std::string("standard output") : path_;
}

std::string OutputFile::folder() const {
  const std::size_t slash = target_.rfind('/');
  return slash == 0 ? std::string("/") : target_.substr(0, slash);
}

std::string OutputFile::errorMessage() const {
  const std::string name = path_ == "-" ? displayName() : "'" + path_ + "'";
  std::string reason = !reason_.empty() ? reason_ : std::strerror(error_ != 0 ? error_ : EIO);
  const std::string where = folder();
  switch (step_) {
    case Step::File:
      break;
    case Step::Folder:
      reason = "cannot create a file in folder '" + where + "': " + reason;
      break;
    case Step::Replace: {
      // Only the owners of the file and of the folder may replace a file in
      // a sticky folder, however writable the file.
      struct stat st {};
      const bool sticky = ::stat(where.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0 &&
                          error_ == EPERM && owner_ != ::geteuid() && st.st_uid != ::geteuid();
      reason = (sticky ? "cannot replace another user's file in sticky folder '"
                       : "cannot replace it in folder '") +
               where + "': " + reason;
      break;
    }
  }
  return "cannot write " + name + ": " + reason;
}

void OutputFile::failBecause(std::string reason) {
  if (error_ == 0) {
    reason_ = std::move(reason);
    (void)fail(EIO);
  }
}

bool OutputFile::fail(int error, Step step) noexcept {
  if (error_ == 0) {
    error_ = error != 0 ? error : EIO;
    step_ = step;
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
      fd_ = system_->open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
      if (fd_ < 0) {
        return fail(errno);
      }
      ownsFd_ = true;
      break;
    case Kind::Replace:
    case Kind::Create: {
      if (!openTemporary()) {
        return false;
      }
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

bool OutputFile::openTemporary() {
  // A file this user could not open for writing is not replaced either, as
  // a shell's redirection would refuse it.
  // By the effective ids only where they differ from the real ones: that
  // check needs a newer system call.
  const bool setId = ::geteuid() != ::getuid() || ::getegid() != ::getgid();
  if (kind_ == Kind::Replace &&
      ::faccessat(AT_FDCWD, target_.c_str(), W_OK, setId ? AT_EACCESS : 0) != 0) {
    return fail(errno);
  }
  // Unnamed until commit: a process killed outright leaves nothing behind.
  const std::string where = folder();
  const int fd = system_->open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // Named later through /proc; without it, a named temporary instead.
    if (::access(descriptorPath(fd).c_str(), F_OK) == 0) {
      fd_ = fd;
      ownsFd_ = true;
      unnamed_ = true;
      return true;
    }
    ::close(fd);
  } else if (!unsupported(errno) && errno != EISDIR) {
    return fail(errno, Step::Folder);
  }
  Section section;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryName(target_);
    const int named = system_->open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (named >= 0) {
      fd_ = named;
      ownsFd_ = true;
      undo_.temporary = std::move(name);
      undo_.target = target_;
      setState(undo_, Undo::State::Named);
      return true;
    }
    if (errno != EEXIST) {
      return fail(errno, Step::Folder);
    }
  }
  return fail(EEXIST, Step::Folder);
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
  if (!inPlace() && system_->fsync(fd_) != 0) {
    // Synced before any rename, so that a crash leaves the old file or the
    // whole new one.
    return fail(errno);
  }
  // An unnamed file stays open: it is named through its descriptor.
  if (ownsFd_ && !unnamed_) {
    const int fd = std::exchange(fd_, -1);
    ownsFd_ = false;
    if (::close(fd) != 0 && errno != EINTR) {
      return fail(errno);
    }
  }
  finished_ = true;
  return true;
}

bool OutputFile::stage() {
  if (inPlace() || committed_) {
    return true;
  }
  const OutputSystem& system = *system_;
  Section section;
  undo_.target = target_;
  if (unnamed_) {
    const std::string self = descriptorPath(fd_);
    bool linked = false;
    if (kind_ == Kind::Create) {
      // A link fails on a taken name: nothing is replaced that appeared since.
      if (system.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        setState(undo_, Undo::State::Created);
        linked = true;
      } else if (errno != EEXIST) {
        return fail(errno, Step::Replace);
      }
    }
    for (int attempt = 0; !linked && attempt < kNameAttempts; ++attempt) {
      std::string name = temporaryName(target_);
      if (system.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        undo_.temporary = std::move(name);
        setState(undo_, Undo::State::Named);
        break;
      }
      if (errno != EEXIST) {
        return fail(errno, Step::Folder);
      }
    }
    closeOwned();
    unnamed_ = false;
    if (linked) {
      return true;
    }
    if (undo_.state != Undo::State::Named) {
      return fail(EEXIST, Step::Folder);
    }
  }
  const char* temporary = undo_.temporary.c_str();
  const char* target = target_.c_str();
  if (kind_ == Kind::Create) {
    if (system.renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
      setState(undo_, Undo::State::Created);
      return true;
    }
    if (unsupported(errno)) {
      if (system.linkat(AT_FDCWD, temporary, AT_FDCWD, target, 0) == 0) {
        ::unlink(temporary);
        setState(undo_, Undo::State::Created);
        return true;
      }
    }
    if (errno != EEXIST) {
      return fail(errno, Step::Replace);
    }
    // Taken since it was resolved: replaced like any other file.
  }
  if (system.renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
    setState(undo_, Undo::State::Exchanged);
    return true;
  }
  if (!unsupported(errno)) {
    return fail(errno, Step::Replace);
  }
  // No exchange here: a hard link keeps the old file for the undo, where the
  // file system has them; without, this one file cannot be undone. None in a
  // sticky folder where this user could not remove it again.
  std::string backup;
  struct stat st {};
  const bool removable =
      ::stat(folder().c_str(), &st) == 0 &&
      ((st.st_mode & S_ISVTX) == 0 || owner_ == ::geteuid() || st.st_uid == ::geteuid());
  for (int attempt = 0; removable && attempt < kNameAttempts; ++attempt) {
    backup = temporaryName(target_);
    if (system.linkat(AT_FDCWD, target, AT_FDCWD, backup.c_str(), 0) == 0) {
      break;
    }
    backup.clear();
    if (errno != EEXIST) {
      break;
    }
  }
  if (system.renameat2(AT_FDCWD, temporary, AT_FDCWD, target, 0) != 0) {
    const int error = errno;
    if (!backup.empty()) {
      ::unlink(backup.c_str());
    }
    return fail(error, Step::Replace);
  }
  if (backup.empty()) {
    setState(undo_, Undo::State::None);
  } else {
    undo_.temporary = std::move(backup);
    setState(undo_, Undo::State::BackedUp);
  }
  return true;
}

bool OutputFile::commit() {
  OutputFile* const self[] = {this};
  return commitTogether(self) == nullptr;
}

OutputFile* OutputFile::commitTogether(std::span<OutputFile* const> files) {
  // Last in, first out: every target as it was, no temporary left.
  const auto undoAll = [files](OutputFile* failed) {
    for (std::size_t j = files.size(); j-- > 0;) {
      files[j]->discard();
    }
    return failed;
  };
  for (OutputFile* file : files) {
    if (!file->finish()) {
      return undoAll(file);
    }
  }
  for (OutputFile* file : files) {
    if (!file->stage()) {
      return undoAll(file);
    }
  }
  {
    // All in place at once for the handler: from here on a signal keeps
    // every new file and only removes the old ones.
    Section section;
    for (OutputFile* file : files) {
      Undo& undo = file->undo_;
      if (undo.state == Undo::State::Exchanged || undo.state == Undo::State::BackedUp) {
        setState(undo, Undo::State::Named);
      } else if (undo.state == Undo::State::Created) {
        setState(undo, Undo::State::None);
      }
    }
  }
  for (OutputFile* file : files) {
    file->discard();
    file->committed_ = true;
  }
  return nullptr;
}

void OutputFile::discard() noexcept {
  if (undo_.state != Undo::State::None) {
    Section section;
    undoOnDisk(undo_);
    setState(undo_, Undo::State::None);
  }
  if (!inPlace()) {
    closeOwned();
    unnamed_ = false;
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

void undoOutputsOnSignals() noexcept {
  struct sigaction action {};
  action.sa_handler = undoAndDie;
  action.sa_mask = handledSignals();
  action.sa_flags = SA_RESTART;
  for (const int signal : kSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 &&
        old.sa_handler == SIG_DFL) {
      ::sigaction(signal, &action, nullptr);
    }
  }
}
