#pragma once

// Running a program as another user wherever the checkout is. A clone may
// sit in a folder only its owner can enter (root's home is mode 700, and so
// is a mktemp -d), so the other user runs a copy of the program from a
// scratch folder under /tmp that every user may enter. The build's own
// libraries are static and everything else comes from system folders, so
// the executable alone is enough.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace otheruser {

inline constexpr uid_t kNobody = 65534;

// In a child process: becomes the user (and the group of the same number)
// for good, with no supplementary groups. False when refused.
inline bool become(uid_t user) {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 &&
         ::setresuid(user, user, user) == 0;
}

// Runs work in a child process that has become the user, and returns what
// it returned; refused when the child could not become the user or died.
inline std::string inChildAs(uid_t user, const std::function<std::string()>& work,
                             const std::string& refused) {
  int channel[2];
  if (::pipe(channel) != 0) {
    return refused;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    if (!become(user)) {
      ::_exit(1);
    }
    const std::string text = work();
    [[maybe_unused]] const ssize_t n = ::write(channel[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return refused;
  }
  return text;
}

// A fresh folder under /tmp (mode 755) holding a copy of a program, both
// removed with everything in them.
class Reachable {
 public:
  explicit Reachable(const std::string& program) {
    char name[] = "/tmp/sivia-user-XXXXXX";
    if (::mkdtemp(name) == nullptr) {
      throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    folder_ = name;
    program_ = folder_ + "/" + std::filesystem::path(program).filename().string();
    namespace fs = std::filesystem;
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder_, open);
    fs::copy_file(program, program_);
    fs::permissions(program_, open);
  }
  Reachable(const Reachable&) = delete;
  Reachable& operator=(const Reachable&) = delete;
  ~Reachable() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  [[nodiscard]] const std::string& folder() const { return folder_; }
  [[nodiscard]] const std::string& program() const { return program_; }

  // Why the user cannot run the copy in its folder (a /tmp mounted noexec,
  // a user id the system refuses), or "" when it can.
  [[nodiscard]] std::string unreachableBy(uid_t user) const {
    const std::string who = "user " + std::to_string(user);
    return inChildAs(
        user,
        [&]() -> std::string {
          if (::access(folder_.c_str(), R_OK | X_OK) != 0 ||
              ::access(program_.c_str(), X_OK) != 0) {
            return who + " cannot run " + program_ + ": " + std::strerror(errno);
          }
          return "";
        },
        "cannot become " + who);
  }

 private:
  std::string folder_;
  std::string program_;
};

}  // namespace otheruser
