// The renderer binary against every kind of target: what it writes, its
// exit status and its message, and that nothing else changed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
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

// Runs the binary (or the copy at program) with its standard output as
// asked: captured through a pipe, closed, or onto the given file; childSetup
// runs in the child before the exec (limits, signals, another user).
BinaryRun runBinary(const std::vector<std::string>& args, targets::Stdout out,
                    const std::string& fullDevice = {},
                    const std::function<void()>& childSetup = {},
                    const std::string& program = SIVIA_RENDER_BINARY) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
    return {};
  }
  std::vector<std::string> argv = {program};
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
  const int prepared = targets::prepare(scratch, row);
  if (prepared == 77) {
    GTEST_SKIP() << "the system refused: " << row.setup;
  }
  ASSERT_EQ(prepared, 0) << row.setup;
  auto before = targets::snapshot(scratch.path());

  std::optional<targets::FifoReader> reader;
  if (row.outcome == Outcome::Streamed && before[row.target] == "fifo") {
    reader.emplace(scratch / row.target);
  }
  std::vector<std::string> args = traceArgs(scratch / row.target);
  if (row.second != nullptr) {
    args.insert(args.end(), {"--output", scratch / row.second});
  }
  std::optional<otheruser::Reachable> copy;
  std::function<void()> asNobody;
  if (targets::writesAsNobody(row)) {
    copy.emplace(SIVIA_RENDER_BINARY);
    if (const std::string why = copy->unreachableBy(otheruser::kNobody); !why.empty()) {
      GTEST_SKIP() << why;
    }
    asNobody = [folder = copy->folder()] {
      if (::chdir(folder.c_str()) != 0 || !otheruser::become(otheruser::kNobody)) {
        ::_exit(126);
      }
    };
  }
  const BinaryRun run = runBinary(args, row.out, scratch / "full", asNobody,
                                  copy ? copy->program() : SIVIA_RENDER_BINARY);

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
                "sivia-render: " + targets::expectedMessage(row, scratch.path(), name) + "\n");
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
    if (before.count(receiver)) {
      EXPECT_EQ(got.substr(0, got.find(": ")), before[receiver].substr(0, got.find(": ")))
          << "mode or owner changed";
    }
    before[receiver] = got;
    if (row.second != nullptr) {
      ASSERT_TRUE(after.count(row.second)) << "nothing at " << row.second;
      const std::string& picture = after.at(row.second);
      EXPECT_EQ(picture.substr(picture.find(": ") + 2, 4), "\x89PNG") << "not the picture";
      before[row.second] = picture;
    }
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

// --- signals -------------------------------------------------------------

// How a run is cut short.
enum class Cut {
  WhileWriting,   // the signal, while the trace waits for its reader
  ReaderGone,     // the trace's reader closes its end: SIGPIPE
  StdoutGone,     // standard output's reader closes its end: SIGPIPE
  WaitingOnFifo,  // the signal, while opening a FIFO nobody reads
};

struct SignalRow {
  const char* name;
  int signal;
  Cut cut;
};

void PrintTo(const SignalRow& row, std::ostream* os) {
  *os << row.name;
}

const SignalRow kSignalRows[] = {
    {"Interrupt", SIGINT, Cut::WhileWriting},
    {"Terminate", SIGTERM, Cut::WhileWriting},
    {"HangUp", SIGHUP, Cut::WhileWriting},
    {"Quit", SIGQUIT, Cut::WhileWriting},
    {"BrokenFifo", SIGPIPE, Cut::ReaderGone},
    {"BrokenStandardOutput", SIGPIPE, Cut::StdoutGone},
    {"TerminatedWaitingOnFifo", SIGTERM, Cut::WaitingOnFifo},
    // Nothing can run on SIGKILL: the temporaries have no names to leave.
    {"KilledWaitingOnFifo", SIGKILL, Cut::WaitingOnFifo},
};

// Whether the process blocks in a system call that opens a file.
bool blockedInOpen(pid_t pid) {
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
  if (file == nullptr) {
    return false;
  }
  long number = -1;
  const bool read = std::fscanf(file, "%ld", &number) == 1;
  std::fclose(file);
  return read && number == SYS_openat;
}

// Waits for a byte from a FIFO that the process writes; false when the
// process ends first (it is then reaped by the caller's waitpid).
bool firstByte(int fd, pid_t pid) {
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10) == 1 && (ready.revents & POLLIN) != 0) {
      char byte = 0;
      return ::read(fd, &byte, 1) == 1;
    }
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return false;
    }
  }
}

class BinarySignal : public testing::TestWithParam<SignalRow> {};

INSTANTIATE_TEST_SUITE_P(Each, BinarySignal, testing::ValuesIn(kSignalRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A run cut short by a signal dies by it, says nothing, replaces nothing and
// leaves nothing behind, whichever of its threads the signal reaches.
TEST_P(BinarySignal, DiesByItAndLeavesTheFolderAsItWas) {
  const SignalRow& row = GetParam();
  const targets::Scratch scratch;
  ASSERT_TRUE(scratch.shell("printf 'old picture\\n' > old.png && mkfifo fifo"));
  const auto before = targets::snapshot(scratch.path());
  const std::string trace = row.cut == Cut::StdoutGone ? std::string("-") : scratch / "fifo";
  std::vector<std::string> argv = {SIVIA_RENDER_BINARY, "--view",    "data",
                                   "--outliers",        "2",         "--output",
                                   scratch / "old.png", "--summary", scratch / "sum.json",
                                   "--trace",           trace};
  std::vector<char*> pointers;
  for (std::string& arg : argv) {
    pointers.push_back(arg.data());
  }
  pointers.push_back(nullptr);
  int outPipe[2];
  int errPipe[2];
  ASSERT_EQ(::pipe(outPipe), 0);
  ASSERT_EQ(::pipe(errPipe), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
      ::close(fd);
    }
    // As a shell starts a command: every signal with its default action.
    for (const int handled : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
      std::signal(handled, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  char byte = 0;
  int reader = -1;
  switch (row.cut) {
    case Cut::WhileWriting:
    case Cut::ReaderGone:
      // Every output is open once the trace's first byte arrives.
      reader = ::open((scratch / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      ASSERT_TRUE(firstByte(reader, pid)) << "the run ended before its trace began";
      if (row.cut == Cut::ReaderGone) {
        ::close(reader);
        reader = -1;
      } else {
        ::kill(pid, row.signal);
      }
      break;
    case Cut::StdoutGone:
      ASSERT_EQ(::read(outPipe[0], &byte, 1), 1);
      ::close(outPipe[0]);
      outPipe[0] = -1;
      break;
    case Cut::WaitingOnFifo:
      for (int i = 0; i < 1000 && !blockedInOpen(pid); ++i) {
        ::usleep(10000);
      }
      ::kill(pid, row.signal);
      break;
  }
  // A run that outlives its signal is killed, so that the test ends.
  int status = 0;
  for (int i = 0; i < 2000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    ::usleep(10000);
  }
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "still running 20 s after the signal";
  }
  if (reader >= 0) {
    ::close(reader);
  }
  if (outPipe[0] >= 0) {
    ::close(outPipe[0]);
  }
  const std::string err = drain(errPipe[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal)
      << (WIFSIGNALED(status) ? std::string("killed by ") + ::strsignal(WTERMSIG(status))
                              : "exit " + std::to_string(WEXITSTATUS(status)))
      << "; " << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(targets::changes(before, targets::snapshot(scratch.path())), "");
}

}  // namespace
