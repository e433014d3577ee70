// The renderer binary against every kind of target: what it writes, its
// exit status and its message, and that nothing else changed.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "render/Render.h"
#include "support/OutputTargets.h"

namespace {

using targets::Outcome;
using targets::Row;

struct BinaryRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string drain(int fd) {
  std::string text;
  char buffer[1 << 16];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Runs the binary with its standard output as asked: captured through a
// pipe, closed, or onto the given file; childSetup runs in the child before
// the exec (limits, signals).
BinaryRun runBinary(const std::vector<std::string>& args, targets::Stdout out,
                    const std::string& fullDevice = {},
                    const std::function<void()>& childSetup = {}) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
    return {};
  }
  std::vector<std::string> argv = {SIVIA_RENDER_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) {
    pointers.push_back(arg.data());
  }
  pointers.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(errPipe[1], 2);
    switch (out) {
      case targets::Stdout::Pipe:
        ::dup2(outPipe[1], 1);
        break;
      case targets::Stdout::Closed:
        ::close(1);
        break;
      case targets::Stdout::FullDevice:
        ::dup2(::open(fullDevice.c_str(), O_WRONLY), 1);
        break;
    }
    for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
      ::close(fd);
    }
    if (childSetup) {
      childSetup();
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  BinaryRun run;
  std::thread outReader([&] { run.out = drain(outPipe[0]); });
  run.err = drain(errPipe[0]);
  outReader.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The trace of the small run every row writes, as the binary prints it.
const std::string& expectedTrace() {
  static const std::string trace =
      runBinary({"--view", "parameters", "--outliers", "0", "--size", "40x30", "--trace", "-"},
                targets::Stdout::Pipe)
          .out;
  return trace;
}

std::vector<std::string> traceArgs(const std::string& target) {
  return {"--view", "parameters", "--outliers", "0", "--size", "40x30", "--trace", target};
}

class BinaryTarget : public testing::TestWithParam<Row> {};

TEST_P(BinaryTarget, StatusMessageAndNothingElseChanged) {
  const Row& row = GetParam();
  if (const char* reason = targets::skipReason(row)) {
    GTEST_SKIP() << reason;
  }
  ASSERT_FALSE(expectedTrace().empty());
  const targets::Scratch scratch;
  ASSERT_TRUE(targets::prepare(scratch, row)) << row.setup;
  auto before = targets::snapshot(scratch.path());

  std::optional<targets::FifoReader> reader;
  if (row.outcome == Outcome::Streamed && before[row.target] == "fifo") {
    reader.emplace(scratch / row.target);
  }
  std::vector<std::string> args = traceArgs(scratch / row.target);
  if (row.second != nullptr) {
    args.insert(args.end(), {"--output", scratch / row.second});
  }
  const BinaryRun run = runBinary(args, row.out, scratch / "full");

  switch (row.outcome) {
    case Outcome::Replaced:
    case Outcome::Streamed:
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      break;
    case Outcome::Refused:
      EXPECT_EQ(run.status, kRenderBadUsage) << run.err;
      EXPECT_NE(run.err.find("'" + (scratch / row.target) + "'"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("'" + (scratch / row.second) + "'"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
      break;
    case Outcome::Failed: {
      EXPECT_EQ(run.status, kRenderWriteFailed) << run.err;
      const std::string name = std::string(row.target) == "-" ? std::string("standard output")
                                                              : "'" + (scratch / row.target) + "'";
      EXPECT_EQ(run.err,
                "sivia-render: cannot write " + name + ": " + std::strerror(row.error) + "\n");
      break;
    }
  }
  if (reader) {
    EXPECT_TRUE(reader->received() == expectedTrace()) << "the reader got something else";
  }
  const auto after = targets::snapshot(scratch.path());
  if (row.outcome == Outcome::Replaced) {
    const std::string receiver = row.receiver;
    ASSERT_TRUE(after.count(receiver)) << "nothing at " << receiver;
    const std::string& got = after.at(receiver);
    EXPECT_TRUE(got.substr(got.find(": ") + 2) == expectedTrace()) << "not the trace";
    before[receiver] = got;
  }
  EXPECT_EQ(targets::changes(before, after), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, BinaryTarget, testing::ValuesIn(targets::rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// Descriptor names are the process's own descriptors, written in place:
// the shell's redirection of standard output stays what it was.
TEST(BinaryDescriptors, DevStdoutAndDevFdReachTheSameStream) {
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    const BinaryRun run = runBinary(traceArgs(name), targets::Stdout::Pipe);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == expectedTrace()) << "standard output got something else";
  }
}

TEST(BinaryDescriptors, PictureIntoAPipe) {
  const BinaryRun run =
      runBinary({"--size", "40x30", "--output", "/dev/stdout"}, targets::Stdout::Pipe);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// Help and version are outputs too: a full or closed standard output is a
// failure with its reason.
TEST(BinaryDescriptors, HelpAndVersionReportAFailedStandardOutput) {
  struct Case {
    const char* flag;
    targets::Stdout out;
    int error;
  };
  const targets::Scratch scratch;
  const bool root = ::geteuid() == 0 && scratch.shell("mknod full c 1 7");
  for (const Case& c : {Case{"--help", targets::Stdout::Closed, EBADF},
                        Case{"--version", targets::Stdout::Closed, EBADF},
                        Case{"--help", targets::Stdout::FullDevice, ENOSPC},
                        Case{"--version", targets::Stdout::FullDevice, ENOSPC}}) {
    SCOPED_TRACE(std::string(c.flag) + " " + std::strerror(c.error));
    if (c.out == targets::Stdout::FullDevice && !root) {
      continue;  // mknod needs root
    }
    const BinaryRun run = runBinary({c.flag}, c.out, scratch / "full");
    EXPECT_EQ(run.status, kRenderWriteFailed);
    EXPECT_EQ(run.err, std::string("sivia-render: cannot write standard output: ") +
                           std::strerror(c.error) + "\n");
  }
}

// Under a file-size limit the write fails with EFBIG, reported as such, and
// the old picture stays.
TEST(BinaryLimits, FileSizeLimitIsReportedAndKeepsTheOldFile) {
  const targets::Scratch scratch;
  ASSERT_TRUE(scratch.shell("printf 'old content\\n' > old.png"));
  const auto before = targets::snapshot(scratch.path());
  const BinaryRun run = runBinary({"--output", scratch / "old.png"}, targets::Stdout::Pipe, {}, [] {
    const rlimit limit{256, 256};  // below the size of any picture
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(run.status, kRenderWriteFailed) << run.err;
  EXPECT_EQ(run.err, "sivia-render: cannot write '" + (scratch / "old.png") +
                         "': " + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(targets::changes(before, targets::snapshot(scratch.path())), "");
}

}  // namespace
