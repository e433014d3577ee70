#pragma once

// The kinds of target an output can be pointed at, each with what must come
// of it, for the output module and for the renderer alike. Every row runs in
// a scratch folder of its own that holds an old file, a folder and whatever
// the row adds; afterwards nothing in it may have changed but the target's
// content, as the row says. Rows about permissions run as nobody in a child
// process when the tests run as root, so that they run in CI too.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/OtherUser.h"

namespace targets {

// What the row's write must come to.
enum class Outcome {
  Replaced,  // the regular file behind the target holds the new content
  Streamed,  // the reader on the other side got the new content
  Refused,   // two outputs are one file: nothing written (status 2)
  Failed,    // the row's errno (status 1), nothing changed
};

// How standard output is set up for the write: a pipe, closed, or the
// scratch folder's "full" device node.
enum class Stdout { Pipe, Closed, FullDevice };

// Who prepares the folder and who writes.
enum class Runs {
  AsAnyone,
  AsRoot,        // the setup needs root (mknod, chown, chattr)
  Unprivileged,  // permission checks bind no root: as root, both as nobody
  AgainstRoot,   // root prepares, nobody writes: needs root
};

struct Row {
  const char* name;
  // Prepares the scratch folder (as a shell script run in it) before the
  // snapshot is taken; exit status 77 skips the row.
  const char* setup;
  // The target path, relative to the scratch folder ("-" is standard output).
  const char* target;
  // A second output: for Refused, one naming the same file; otherwise one
  // that is written before the target is put in place (a picture, for the
  // renderer), replaced with it or, when the target fails, left as it was.
  const char* second;
  Outcome outcome;
  // For Replaced: the regular file that receives the content; for Failed:
  // the expected errno.
  const char* receiver;
  int error;
  Stdout out = Stdout::Pipe;
  Runs runs = Runs::AsAnyone;
  // For Failed: what the message says before the errno's text, '@' standing
  // for the scratch folder.
  const char* reason = "";
};

inline void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// A name of 255 bytes, as long as a file system takes.
inline const char* longName() {
  static const std::string name(255, 'n');
  return name.c_str();
}

inline const std::vector<Row>& rows() {
  static const std::string touchLong = std::string("touch ") + longName();
  static const std::vector<Row> kRows = {
      {"NewFile", "", "new.out", nullptr, Outcome::Replaced, "new.out", 0},
      {"ExistingFile", "", "old.out", nullptr, Outcome::Replaced, "old.out", 0},
      // A mode the umask would not give: the old file's is kept.
      {"ExistingFileMode0600", "chmod 600 old.out", "old.out", nullptr, Outcome::Replaced,
       "old.out", 0},
      {"ExistingFileOfAnotherUser", "chown 65534:65534 old.out", "old.out", nullptr,
       Outcome::Replaced, "old.out", 0, Stdout::Pipe, Runs::AsRoot},
      {"LongNewName", "", longName(), nullptr, Outcome::Replaced, longName(), 0},
      {"LongExistingName", touchLong.c_str(), longName(), nullptr, Outcome::Replaced, longName(),
       0},
      {"TwoDifferentFiles", "printf 'other\\n' > other.png", "old.out", "other.png",
       Outcome::Replaced, "old.out", 0},
      {"SymlinkToFile", "ln -s old.out link", "link", nullptr, Outcome::Replaced, "old.out", 0},
      {"SymlinkChain", "ln -s old.out a && ln -s a b", "b", nullptr, Outcome::Replaced, "old.out",
       0},
      {"DanglingSymlink", "ln -s created.out link", "link", nullptr, Outcome::Replaced,
       "created.out", 0},
      {"SymlinkIntoFolder", "ln -s folder dir", "dir/new.out", nullptr, Outcome::Replaced,
       "folder/new.out", 0},
      {"SameFileThroughSymlink", "ln -s old.out link", "old.out", "link", Outcome::Refused, nullptr,
       0},
      {"SameFileThroughHardLink", "ln old.out hard", "hard", "old.out", Outcome::Refused, nullptr,
       0},
      {"SameNewFileTwice", "ln -s new.out link", "link", "new.out", Outcome::Refused, nullptr, 0},
      {"FifoWithReader", "mkfifo fifo", "fifo", nullptr, Outcome::Streamed, nullptr, 0},
      {"CharacterDevice", "mknod null c 1 3", "null", nullptr, Outcome::Streamed, nullptr, 0,
       Stdout::Pipe, Runs::AsRoot},
      {"FullDevice", "mknod full c 1 7", "full", nullptr, Outcome::Failed, nullptr, ENOSPC,
       Stdout::Pipe, Runs::AsRoot},
      {"FullStandardOutput", "mknod full c 1 7", "-", nullptr, Outcome::Failed, nullptr, ENOSPC,
       Stdout::FullDevice, Runs::AsRoot},
      {"ClosedStandardOutput", "", "-", nullptr, Outcome::Failed, nullptr, EBADF, Stdout::Closed},
      {"Folder", "", "folder", nullptr, Outcome::Failed, nullptr, EISDIR},
      {"FolderWithSlash", "", "folder/", nullptr, Outcome::Failed, nullptr, EISDIR},
      {"MissingFolder", "", "missing/new.out", nullptr, Outcome::Failed, nullptr, ENOENT},
      {"ThroughAFile", "", "old.out/new.out", nullptr, Outcome::Failed, nullptr, ENOTDIR},
      {"SymlinkLoop", "ln -s loop loop", "loop", nullptr, Outcome::Failed, nullptr, ELOOP},
      // A file this user may not write is not replaced, as a shell's
      // redirection would refuse it.
      {"ReadOnlyFile", "chmod 444 old.out", "old.out", nullptr, Outcome::Failed, nullptr, EACCES,
       Stdout::Pipe, Runs::Unprivileged},
      // A folder that takes no temporary file refuses, however writable the
      // file in it: written in place, a failure would destroy it.
      {"ReadOnlyFolder", "mkdir locked && echo kept > locked/kept.out && chmod 555 locked",
       "locked/kept.out", nullptr, Outcome::Failed, nullptr, EACCES, Stdout::Pipe,
       Runs::Unprivileged, "cannot create a file in folder '@/locked': "},
      // Someone else's writable file in a sticky folder cannot be replaced:
      // the picture, in place already, gets its old content back.
      {"StickyFolderOtherUsersFile",
       "mkdir sticky && chmod 1777 sticky && printf 'theirs\\n' > sticky/theirs.out && "
       "chmod 666 sticky/theirs.out && printf 'mine\\n' > sticky/mine.png && "
       "chown 65534:65534 sticky/mine.png",
       "sticky/theirs.out", "sticky/mine.png", Outcome::Failed, nullptr, EPERM, Stdout::Pipe,
       Runs::AgainstRoot, "cannot replace another user's file in sticky folder '@/sticky': "},
      {"ImmutableFile", "chattr +i old.out || exit 77", "old.out", "other.png", Outcome::Failed,
       nullptr, EPERM, Stdout::Pipe, Runs::AsRoot},
  };
  return kRows;
}

// Whether the row writes as nobody, in a child process of its own.
inline bool writesAsNobody(const Row& row) {
  return ::geteuid() == 0 && (row.runs == Runs::Unprivileged || row.runs == Runs::AgainstRoot);
}

// The row's message for a failure, with the scratch folder in its reason.
inline std::string expectedMessage(const Row& row, const std::string& scratch,
                                   const std::string& targetName) {
  std::string reason = row.reason;
  if (const std::size_t at = reason.find('@'); at != std::string::npos) {
    reason.replace(at, 1, scratch);
  }
  return "cannot write " + targetName + ": " + reason + std::strerror(row.error);
}

// A scratch folder, removed with everything in it (read-only parts too).
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/sivia-targets-XXXXXX";
    if (::mkdtemp(name) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = name;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    shell("find . -type f -exec chattr -i {} + 2>/dev/null; chmod -R u+rwx . 2>/dev/null; true");
    std::system(("rm -rf '" + path_ + "'").c_str());
  }

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(const std::string& name) const {
    return name == "-" ? name : path_ + "/" + name;
  }

  // Runs a script in the folder, as nobody if asked; true when it succeeded.
  bool shell(const std::string& script, bool asNobody = false) const {
    return run(script, asNobody) == 0;
  }

  // The script's exit status, -1 when it did not run to its end.
  [[nodiscard]] int run(const std::string& script, bool asNobody = false) const {
    const std::string command = "cd '" + path_ + "' && " + script;
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (asNobody && !otheruser::become(otheruser::kNobody)) {
        ::_exit(126);
      }
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
      return -1;
    }
    return WEXITSTATUS(status);
  }

 private:
  std::string path_;
};

// Kind and content of every entry below a folder: a regular file's bytes, a
// symlink's target, a device's numbers.
inline std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string relative = pending.back();
    pending.pop_back();
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
          continue;
        }
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        const std::string full = root + "/" + rel;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0) {
          entries[rel] = "unreadable";
          continue;
        }
        std::string what;
        if (S_ISREG(st.st_mode)) {
          std::string content;
          if (FILE* file = std::fopen(full.c_str(), "rb")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
              content.append(buffer, n);
            }
            std::fclose(file);
          } else {
            content = "<unreadable>";
          }
          what = "file mode " + std::to_string(st.st_mode & 07777) + " owner " +
                 std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + ": " + content;
        } else if (S_ISLNK(st.st_mode)) {
          char target[4096];
          const ssize_t n = ::readlink(full.c_str(), target, sizeof target);
          what = "symlink to " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
          what = "folder";
          pending.push_back(rel);
        } else if (S_ISFIFO(st.st_mode)) {
          what = "fifo";
        } else if (S_ISCHR(st.st_mode)) {
          what = "character device " + std::to_string(major(st.st_rdev)) + "," +
                 std::to_string(minor(st.st_rdev));
        } else {
          what = "other";
        }
        entries[rel] = what;
      }
      ::closedir(dir);
    }
  }
  return entries;
}

// Every entry that differs, as "name: 'before' -> 'after'" (contents cut
// short); empty when nothing changed.
inline std::string changes(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
  std::string text;
  std::map<std::string, std::string> all = before;
  all.insert(after.begin(), after.end());
  for (const auto& [name, unused] : all) {
    const auto b = before.find(name);
    const auto a = after.find(name);
    const std::string was = b != before.end() ? b->second.substr(0, 80) : "<none>";
    const std::string is = a != after.end() ? a->second.substr(0, 80) : "<none>";
    if (was != is) {
      text += name + ": '" + was + "' -> '" + is + "'\n";
    }
  }
  return text;
}

// Why the row cannot run as this user, or nullptr.
inline const char* skipReason(const Row& row) {
  if ((row.runs == Runs::AsRoot || row.runs == Runs::AgainstRoot) && ::geteuid() != 0) {
    return "the setup needs root";
  }
  return nullptr;
}

// The folder as every row starts: an old file and a folder, then the row's
// own setup, prepared by nobody where nobody writes alone. The exit status
// of the first step that failed, 0 when all went well.
inline int prepare(const Scratch& scratch, const Row& row) {
  const bool nobody = writesAsNobody(row) && row.runs == Runs::Unprivileged;
  if (nobody && ::chown(scratch.path().c_str(), otheruser::kNobody, otheruser::kNobody) != 0) {
    return -1;
  }
  if (row.runs == Runs::AgainstRoot && ::chmod(scratch.path().c_str(), 0755) != 0) {
    return -1;
  }
  if (const int status = scratch.run("printf 'old content\\n' > old.out && mkdir folder", nobody)) {
    return status;
  }
  return *row.setup == '\0' ? 0 : scratch.run(row.setup, nobody);
}

// The mode a new file gets under the process's umask.
inline std::string newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return "file mode " + std::to_string(0666 & ~mask);
}

// Reads a FIFO to its end on a thread of its own while the write goes on.
class FifoReader {
 public:
  explicit FifoReader(std::string path)
      : thread_([this, path = std::move(path)] {
          const int fd = ::open(path.c_str(), O_RDONLY);
          if (fd < 0) {
            return;
          }
          char buffer[1 << 16];
          ssize_t n = 0;
          while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            received_.append(buffer, static_cast<std::size_t>(n));
          }
          ::close(fd);
        }) {}
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }

  // Waits for the writer to close its end.
  const std::string& received() {
    thread_.join();
    return received_;
  }

 private:
  std::string received_;
  std::thread thread_;
};

}  // namespace targets
