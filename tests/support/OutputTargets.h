#pragma once

// The kinds of target an output can be pointed at, each with what must come
// of it, for the output module and for the renderer alike. Every row runs in
// a scratch folder of its own that holds an old file, a folder and whatever
// the row adds; afterwards nothing in it may have changed but the target's
// content, as the row says.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

struct Row {
  const char* name;
  // Prepares the scratch folder (as a shell script run in it) before the
  // snapshot is taken.
  const char* setup;
  // The target path, relative to the scratch folder ("-" is standard output).
  const char* target;
  // A second output naming the same file, or nullptr.
  const char* second;
  Outcome outcome;
  // For Replaced: the regular file that receives the content; for Failed:
  // the expected errno.
  const char* receiver;
  int error;
  Stdout out = Stdout::Pipe;
  bool needsRoot = false;     // mknod
  bool needsNonRoot = false;  // permission checks do not bind root
};

inline void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

inline const std::vector<Row>& rows() {
  static const std::vector<Row> kRows = {
      {"NewFile", "", "new.out", nullptr, Outcome::Replaced, "new.out", 0},
      {"ExistingFile", "", "old.out", nullptr, Outcome::Replaced, "old.out", 0},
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
       Stdout::Pipe, true},
      {"FullDevice", "mknod full c 1 7", "full", nullptr, Outcome::Failed, nullptr, ENOSPC,
       Stdout::Pipe, true},
      {"FullStandardOutput", "mknod full c 1 7", "-", nullptr, Outcome::Failed, nullptr, ENOSPC,
       Stdout::FullDevice, true},
      {"ClosedStandardOutput", "", "-", nullptr, Outcome::Failed, nullptr, EBADF, Stdout::Closed},
      {"Folder", "", "folder", nullptr, Outcome::Failed, nullptr, EISDIR},
      {"FolderWithSlash", "", "folder/", nullptr, Outcome::Failed, nullptr, EISDIR},
      {"MissingFolder", "", "missing/new.out", nullptr, Outcome::Failed, nullptr, ENOENT},
      {"ThroughAFile", "", "old.out/new.out", nullptr, Outcome::Failed, nullptr, ENOTDIR},
      {"SymlinkLoop", "ln -s loop loop", "loop", nullptr, Outcome::Failed, nullptr, ELOOP},
      {"ReadOnlyFolder", "mkdir locked && echo kept > locked/kept.out && chmod 555 locked",
       "locked/kept.out", nullptr, Outcome::Failed, nullptr, EACCES, Stdout::Pipe, false, true},
  };
  return kRows;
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
    shell("chmod -R u+rwx . 2>/dev/null; true");
    std::system(("rm -rf '" + path_ + "'").c_str());
  }

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(const std::string& name) const {
    return name == "-" ? name : path_ + "/" + name;
  }

  // Runs a script in the folder; true when it succeeded.
  bool shell(const std::string& script) const {
    return std::system(("cd '" + path_ + "' && " + script).c_str()) == 0;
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
          what = "file mode " + std::to_string(st.st_mode & 07777) + ": " + content;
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
  if (row.needsRoot && ::geteuid() != 0) {
    return "mknod needs root";
  }
  if (row.needsNonRoot && ::geteuid() == 0) {
    return "root writes into read-only folders";
  }
  return nullptr;
}

// The folder as every row starts: an old file and a folder, then the row's
// own setup. False when a step failed.
inline bool prepare(const Scratch& scratch, const Row& row) {
  return scratch.shell("printf 'old content\\n' > old.out && mkdir folder") &&
         (*row.setup == '\0' || scratch.shell(row.setup));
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
