// Reading an input whole: regular files and pipes are read, a named pipe
// with no writer is refused at once, and so are folders, devices and
// sockets. Each pipe case is bounded: a read that would block is freed by
// a writer that comes and goes, so a regression fails instead of hanging.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/InputFile.h"

namespace {

namespace fs = std::filesystem;
using Kind = InputError::Kind;

// A scratch folder of the test's own, removed with what it holds.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "sivia-input-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] std::string file(const char* name) const { return (path_ / name).string(); }
  [[nodiscard]] bool ok() const { return !path_.empty(); }

 private:
  fs::path path_;
};

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What readInputFile gives, as one text: the bytes, or the kind and reason.
std::string outcome(const Result<std::string, InputError>& r) {
  if (r.ok()) {
    return "read '" + r.value() + "'";
  }
  const char* kind = r.error().kind == Kind::System      ? "system"
                     : r.error().kind == Kind::WrongKind ? "wrong kind"
                                                         : "too large";
  return std::string(kind) + ": " + r.error().reason;
}

// The read of path, given at most 10 s; a read still waiting then is freed
// by opening path for writing and closing it again, and reported.
std::string boundedRead(const std::string& path, std::size_t maxBytes) {
  std::packaged_task<std::string()> task(
      [path, maxBytes] { return outcome(readInputFile(path, maxBytes)); });
  std::future<std::string> result = task.get_future();
  std::thread reader(std::move(task));
  bool hung = false;
  while (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    hung = true;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
    }
  }
  reader.join();
  return hung ? "hung, then " + result.get() : result.get();
}

struct Case {
  const char* name;
  // Makes the input in the scratch folder and gives its path.
  std::function<std::string(const Scratch&)> make;
  std::size_t maxBytes;
  std::string outcome;
};

std::string regular(const Scratch& s, const std::string& text) {
  write(s.file("data.csv"), text);
  return s.file("data.csv");
}

std::string namedPipe(const Scratch& s) {
  const std::string path = s.file("pipe");
  return ::mkfifo(path.c_str(), 0600) == 0 ? path : "mkfifo failed";
}

const Case kCases[] = {
    {"a regular file", [](const Scratch& s) { return regular(s, "t,lower,upper\n"); }, 100,
     "read 't,lower,upper\n'"},
    {"an empty regular file", [](const Scratch& s) { return regular(s, ""); }, 100, "read ''"},
    {"a file of the most bytes", [](const Scratch& s) { return regular(s, "12345"); }, 5,
     "read '12345'"},
    {"a file of one byte more", [](const Scratch& s) { return regular(s, "123456"); }, 5,
     "too large: "},
    {"no such file", [](const Scratch& s) { return s.file("none.csv"); }, 100,
     "system: No such file or directory"},
    {"a folder", [](const Scratch& s) { return s.file(""); }, 100, "wrong kind: a folder"},
    {"a device", [](const Scratch&) { return std::string("/dev/null"); }, 100,
     "wrong kind: neither a regular file nor a pipe (a device or a socket)"},
    {"a socket",
     [](const Scratch& s) {
       const std::string path = s.file("socket");
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       // The bound name stays after the descriptor is closed.
       (void)::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
       ::close(fd);
       return path;
     },
     100, "wrong kind: neither a regular file nor a pipe (a device or a socket)"},
    {"a named pipe with no writer", namedPipe, 100,
     "wrong kind: a pipe with no writer and nothing in it"},
};

class InputFile : public testing::TestWithParam<Case> {};

TEST_P(InputFile, ReadsOrSaysWhyNot) {
  const Case& c = GetParam();
  const Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  EXPECT_EQ(boundedRead(c.make(scratch), c.maxBytes), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputFile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// What `<(...)` gives: /dev/fd/N of a pipe whose writer may be gone, its
// bytes still in it, or still writing.
TEST(InputPipe, ReadsAnAnonymousPipeToItsEnd) {
  for (const bool writerGone : {true, false}) {
    SCOPED_TRACE(writerGone ? "writer gone" : "writer still writing");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer;
    const auto feed = [fd = fds[1]] {
      const std::string text = "t,lower,upper\n1,0,1\n";
      EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ::close(fd);
    };
    if (writerGone) {
      feed();
    } else {
      writer = std::thread([feed] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        feed();
      });
    }
    EXPECT_EQ(boundedRead("/dev/fd/" + std::to_string(fds[0]), 100),
              "read 't,lower,upper\n1,0,1\n'");
    if (writer.joinable()) {
      writer.join();
    }
    ::close(fds[0]);
  }
}

// A named pipe whose writer is there when it is opened: read to the
// writer's end, however long that takes.
TEST(InputPipe, ReadsANamedPipeWithAWriter) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  const std::string path = namedPipe(scratch);
  // Read and write, so that opening it waits for nobody.
  const int holder = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  const std::string text = "t,lower,upper\n2,0,1\n";
  ASSERT_EQ(::write(holder, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  std::future<std::string> read =
      std::async(std::launch::async, [&] { return boundedRead(path, 100); });
  // Once the reader has taken the bytes it has the pipe open; then the
  // writer leaves and the reader sees the end.
  int waiting = 1;
  for (int i = 0; i < 1000 && waiting > 0; ++i) {
    ASSERT_EQ(::ioctl(holder, FIONREAD, &waiting), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(holder);
  EXPECT_EQ(read.get(), "read '" + text + "'");
}

// More than the most from a pipe is refused as from a file.
TEST(InputPipe, RefusesAPipeBeyondTheMost) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "123456", 6), 6);
  ::close(fds[1]);
  EXPECT_EQ(boundedRead("/dev/fd/" + std::to_string(fds[0]), 5), "too large: ");
  ::close(fds[0]);
}

}  // namespace
