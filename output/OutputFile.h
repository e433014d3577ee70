#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Which file an output ends up in, for telling two outputs apart before
// anything is written: an existing file by device and inode, a file still
// to be created by its canonical path.
struct OutputIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string newPath;  // set for a file that does not exist yet

  friend bool operator==(const OutputIdentity& a, const OutputIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode &&
           a.newPath == b.newPath;
  }
};

// The system calls through which an output reaches the disk: the real ones
// unless a test passes its own to fail one of them on purpose. The undo
// after a signal makes its calls directly.
struct OutputSystem {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<int(int fd)> fsync;
  std::function<int(int fromFolder, const char* from, int toFolder, const char* to, int flags)>
      linkat;
  std::function<int(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)>
      renameat2;
};

// The calls as the system makes them.
[[nodiscard]] const OutputSystem& systemCalls() noexcept;

// One output of the program, written so that no file is ever destroyed:
// - a regular file, a symlink to one, or a name not yet taken (through a
//   dangling symlink: its target) is written to a temporary file beside the
//   resolved target, unnamed where the file system allows, and put in place
//   by commit(). Complete or not at all: on any failure the old content
//   stays, and a symlink stays a symlink.
// - anything else (a FIFO, a device, standard output as "-", /dev/stdout,
//   /dev/fd/N) is written in place, streamed, never replaced or removed.
// A failure keeps the errno of the call that failed.
class OutputFile {
 public:
  // "-" is the descriptor standardOutput, which is not closed.
  explicit OutputFile(std::string path, int standardOutput = 1,
                      const OutputSystem& system = systemCalls());
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Discards a temporary file that was not committed.
  ~OutputFile();

  // Works out where the bytes will go, touching nothing. False (with
  // error()) for a target that cannot be written at all: a folder, a
  // missing folder, a symlink loop.
  [[nodiscard]] bool resolve();
  // Resolves if needed and opens the target (a FIFO blocks until it has a
  // reader). Refuses a file this user may not write, and a folder that
  // takes no temporary file. Nothing visible changes for a regular file
  // until commit().
  [[nodiscard]] bool open();
  // All of the bytes, or false. After a failure every write fails.
  [[nodiscard]] bool write(const void* data, std::size_t size);
  // Everything written out and synced to the disk, not yet in place.
  // Nothing can be written after it.
  [[nodiscard]] bool finish();
  // commitTogether() of this file alone.
  [[nodiscard]] bool commit();
  // Drops a temporary file; a target written in place keeps what it got.
  void discard() noexcept;

  // Finishes every file, then puts each in place; when one fails, those
  // already in place get their old content back, so that every file is
  // replaced or none is, and no temporary file is left. Returns the file
  // that failed, or nullptr.
  [[nodiscard]] static OutputFile* commitTogether(std::span<OutputFile* const> files);

  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  // The path, or "standard output" for "-".
  [[nodiscard]] std::string displayName() const;
  // Valid after resolve().
  [[nodiscard]] const OutputIdentity& identity() const noexcept { return identity_; }
  // Whether the target is written in place rather than replaced.
  [[nodiscard]] bool inPlace() const noexcept {
    return kind_ == Kind::Descriptor || kind_ == Kind::Special;
  }
  // errno of the first failure, 0 while there is none.
  [[nodiscard]] int error() const noexcept { return error_; }
  // "cannot write 'PATH': REASON", where the reason names the folder when
  // the folder refused: the one place that says why an output failed.
  [[nodiscard]] std::string errorMessage() const;
  // Fails the output for a reason of the writer's (an encoder that gave up,
  // not enough memory for the picture), unless it failed already: nothing
  // more is written or committed, and errorMessage() gives that reason.
  void failBecause(std::string reason);

  // What must be undone on disk should the process be cut short; linked
  // into the module's own list, which its signal handler walks.
  struct Undo {
    enum class State {
      None,       // nothing on disk
      Named,      // `temporary` is ours to remove; the target is untouched
      Created,    // the target is new: remove it
      Exchanged,  // the target is new, `temporary` the old file: swap back
      BackedUp,   // the target is new, `temporary` a link to the old one
    };
    State state = State::None;
    std::string temporary;
    std::string target;
    Undo* next = nullptr;
    Undo* previous = nullptr;
  };

 private:
  enum class Kind { Unresolved, Descriptor, Special, Replace, Create };
  // Which step failed, for the message.
  enum class Step { File, Folder, Replace };

  bool fail(int error, Step step = Step::File) noexcept;
  bool flushBuffer() noexcept;
  bool writeAll(const char* data, std::size_t size) noexcept;
  void closeOwned() noexcept;
  bool openTemporary();
  bool stage();
  void rollBack() noexcept;
  void settle() noexcept;
  [[nodiscard]] std::string folder() const;

  std::string path_;
  int standardOutput_;
  const OutputSystem* system_;
  Kind kind_ = Kind::Unresolved;
  std::string target_;   // the resolved file: replaced, created or opened in place
  int descriptor_ = -1;  // for Kind::Descriptor: not ours to close
  mode_t mode_ = 0;      // of the file replaced
  uid_t owner_ = 0;
  gid_t group_ = 0;
  OutputIdentity identity_;
  int fd_ = -1;
  bool ownsFd_ = false;
  bool unnamed_ = false;  // an O_TMPFILE file, named only when committed
  Undo undo_;
  std::vector<char> buffer_;
  int error_ = 0;
  Step step_ = Step::File;
  std::string reason_;  // the writer's, from failBecause; else the errno's
  bool finished_ = false;
  bool committed_ = false;
};

// Makes sure descriptors 0, 1 and 2 are open, each closed one on a
// read-only /dev/null: a file opened later must not become "standard
// output", and a write to a closed standard output fails with EBADF.
void reserveStandardDescriptors() noexcept;

// For each of SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE that has its
// default action (an ignored one stays ignored): a handler that undoes
// every output not yet committed, removes every temporary file, and then
// lets the signal end the process as it would have.
void undoOutputsOnSignals() noexcept;
