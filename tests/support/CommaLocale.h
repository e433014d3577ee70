#pragma once

// A locale that writes 0.5 as 0,5, for the tests of the readers: de_DE.UTF-8
// generated from the system's locale sources (Debian package locales) into a
// scratch folder that LOCPATH names, so that it needs no root and leaves the
// system's locales as they are.

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace comma {

inline constexpr const char* kName = "de_DE.UTF-8";

// The folder that holds the locale, made once per process and removed at its
// end (not at the end of a child the process forked).
class Folder {
 public:
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sivia-locale-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) {
      reason_ = std::string("cannot make a scratch folder: ") + std::strerror(errno);
      return;
    }
    path_ = name;
    owner_ = ::getpid();
    const std::string log = path_ + "/localedef.log";
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + path_ + "/" + kName + "' >'" + log + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
      reason_ = "cannot generate " + std::string(kName) + " (Debian package locales): " + command;
    }
  }
  ~Folder() {
    if (!path_.empty() && ::getpid() == owner_) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  // Empty when the locale is there.
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
  pid_t owner_ = 0;
};

inline const Folder& folder() {
  static const Folder made;
  return made;
}

// While it lives, the process's locale is the comma locale, as after Qt's
// application object adopted a German user's; "C" again afterwards. ok()
// is false, with the reason, where the locale cannot be had.
class Scope {
 public:
  Scope() {
    reason_ = folder().reason();
    if (!reason_.empty()) {
      return;
    }
    ::setenv("LOCPATH", folder().path().c_str(), 1);
    if (std::setlocale(LC_ALL, kName) == nullptr) {
      reason_ = std::string("setlocale refuses the generated ") + kName;
    } else if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
      reason_ = std::string("the generated ") + kName + " has no decimal comma";
    }
  }
  ~Scope() { std::setlocale(LC_ALL, "C"); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  [[nodiscard]] bool ok() const { return reason_.empty(); }
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

}  // namespace comma
