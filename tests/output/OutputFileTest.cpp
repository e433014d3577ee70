#include "output/OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/OutputTargets.h"

namespace {

using targets::Outcome;
using targets::Row;

const std::string kOld = "old content\n";
const std::string kNew = "new content, longer than the old\n";

// The ways a file system may let a file be replaced: the whole module
// runs through each, the fallbacks by calls that refuse what the first
// choice needs.
enum class Disk {
  Unnamed,     // O_TMPFILE and RENAME_EXCHANGE
  Named,       // no O_TMPFILE: a named temporary from the start
  NoExchange,  // no O_TMPFILE, no rename flags: hard links for the undo
};

const char* nameOf(Disk disk) {
  switch (disk) {
    case Disk::Unnamed:
      return "Unnamed";
    case Disk::Named:
      return "Named";
    case Disk::NoExchange:
      return "NoExchange";
  }
  return "?";
}

void PrintTo(Disk disk, std::ostream* os) {
  *os << nameOf(disk);
}

OutputSystem systemFor(Disk disk) {
  OutputSystem system = systemCalls();
  if (disk != Disk::Unnamed) {
    system.open = [](const char* path, int flags, mode_t mode) {
      if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
      }
      return ::open(path, flags, mode);
    };
  }
  if (disk == Disk::NoExchange) {
    system.renameat2 = [](int fromFolder, const char* from, int toFolder, const char* to,
                          unsigned flags) {
      if (flags != 0) {
        errno = EINVAL;
        return -1;
      }
      return ::renameat2(fromFolder, from, toFolder, to, 0);
    };
  }
  return system;
}

// The content of a regular file in a snapshot, without its mode.
std::string contentOf(const std::string& entry) {
  return entry.substr(entry.find(": ") + 2);
}

std::string metadataOf(const std::string& entry) {
  return entry.substr(0, entry.find(": "));
}

// What came of one row's write, passed back from a child process when the
// row writes as nobody.
struct Attempt {
  bool written = false;
  bool same = false;  // for Refused: the two identities compare equal
  bool inPlace = false;
  int error = 0;
  std::string message;

  [[nodiscard]] std::string text() const {
    return std::to_string(written) + " " + std::to_string(same) + " " + std::to_string(inPlace) +
           " " + std::to_string(error) + " " + message;
  }
  static Attempt parse(const std::string& text) {
    Attempt attempt;
    std::istringstream in(text);
    in >> attempt.written >> attempt.same >> attempt.inPlace >> attempt.error;
    std::getline(in >> std::ws, attempt.message);
    return attempt;
  }
};

Attempt attempt(const Row& row, const targets::Scratch& scratch, int out,
                const OutputSystem& system) {
  Attempt result;
  OutputFile file(scratch / row.target, out, system);
  if (row.outcome == Outcome::Refused) {
    OutputFile second(scratch / row.second, out, system);
    result.written = file.resolve() && second.resolve();
    result.same = file.identity() == second.identity();
    return result;
  }
  std::optional<OutputFile> second;
  std::vector<OutputFile*> files;
  bool ok = true;
  if (row.second != nullptr) {
    // Opened and written first, as the renderer does with its picture.
    second.emplace(scratch / row.second, out, system);
    ok = second->open() && second->write(kNew.data(), kNew.size());
    files.push_back(&*second);
    result.same = file.resolve() && file.identity() == second->identity();
  }
  files.push_back(&file);
  result.written = ok && file.open() && file.write(kNew.data(), kNew.size()) &&
                   OutputFile::commitTogether(files) == nullptr;
  result.error = file.error();
  result.message = file.errorMessage();
  result.inPlace = file.inPlace();
  if (second && second->error() != 0) {
    result.message = "the second output failed: " + second->errorMessage();
  }
  return result;
}

// The attempt as nobody, in a child process.
Attempt attemptAsNobody(const Row& row, const targets::Scratch& scratch, int out,
                        const OutputSystem& system) {
  return Attempt::parse(otheruser::inChildAs(
      otheruser::kNobody, [&] { return attempt(row, scratch, out, system).text(); },
      "0 0 0 0 could not become nobody"));
}

class Target : public testing::TestWithParam<std::tuple<Row, Disk>> {};

TEST_P(Target, WritesAsTheKindRequiresAndChangesNothingElse) {
  const auto& [row, disk] = GetParam();
  if (const char* reason = targets::skipReason(row)) {
    GTEST_SKIP() << reason;
  }
  const targets::Scratch scratch;
  const int prepared = targets::prepare(scratch, row);
  if (prepared == 77) {
    GTEST_SKIP() << "the system refused: " << row.setup;
  }
  ASSERT_EQ(prepared, 0) << row.setup;
  auto before = targets::snapshot(scratch.path());

  int out = -1;
  switch (row.out) {
    case targets::Stdout::Pipe:
      out = ::dup(1);
      break;
    case targets::Stdout::Closed:
      // What a closed standard output becomes at start-up.
      out = ::open("/dev/null", O_RDONLY);
      break;
    case targets::Stdout::FullDevice:
      out = ::open((scratch / "full").c_str(), O_WRONLY);
      break;
  }
  ASSERT_GE(out, 0);

  std::optional<targets::FifoReader> reader;
  if (row.outcome == Outcome::Streamed && before[row.target] == "fifo") {
    reader.emplace(scratch / row.target);
  }
  const OutputSystem system = systemFor(disk);
  const Attempt result = targets::writesAsNobody(row) ? attemptAsNobody(row, scratch, out, system)
                                                      : attempt(row, scratch, out, system);
  ::close(out);
  switch (row.outcome) {
    case Outcome::Refused:
      ASSERT_TRUE(result.written);
      EXPECT_TRUE(result.same);
      break;
    case Outcome::Failed: {
      EXPECT_FALSE(result.written);
      EXPECT_EQ(result.error, row.error)
          << "got " << std::strerror(result.error) << ", expected " << std::strerror(row.error);
      const std::string name = std::string(row.target) == "-" ? std::string("standard output")
                                                              : "'" + (scratch / row.target) + "'";
      EXPECT_EQ(result.message, targets::expectedMessage(row, scratch.path(), name));
      break;
    }
    case Outcome::Replaced:
    case Outcome::Streamed:
      EXPECT_FALSE(result.same) << "two different files taken for one";
      EXPECT_TRUE(result.written) << result.message;
      EXPECT_EQ(result.inPlace, row.outcome == Outcome::Streamed);
      break;
  }

  if (reader) {
    EXPECT_EQ(reader->received(), kNew);
  }
  const auto after = targets::snapshot(scratch.path());
  if (row.outcome == Outcome::Replaced) {
    std::vector<std::string> receivers = {row.receiver};
    if (row.second != nullptr) {
      receivers.emplace_back(row.second);
    }
    for (const std::string& receiver : receivers) {
      SCOPED_TRACE(receiver);
      ASSERT_TRUE(after.count(receiver)) << "nothing at " << receiver;
      const std::string& got = after.at(receiver);
      EXPECT_EQ(contentOf(got), kNew);
      // The mode and owner of the file it replaced; a new file's mode as
      // the umask gives.
      if (before.count(receiver)) {
        EXPECT_EQ(metadataOf(got), metadataOf(before[receiver]));
      } else {
        EXPECT_EQ(got.substr(0, targets::newFileMode().size()), targets::newFileMode());
      }
      before[receiver] = got;
    }
  }
  EXPECT_EQ(targets::changes(before, after), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, Target,
                         testing::Combine(testing::ValuesIn(targets::rows()),
                                          testing::Values(Disk::Unnamed, Disk::Named,
                                                          Disk::NoExchange)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  nameOf(std::get<1>(info.param));
                         });

class OutputDisk : public testing::TestWithParam<Disk> {};

INSTANTIATE_TEST_SUITE_P(Disks, OutputDisk,
                         testing::Values(Disk::Unnamed, Disk::Named, Disk::NoExchange),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// A failed write leaves no temporary file and the old content in place.
TEST_P(OutputDisk, NothingCommittedMeansNothingChanged) {
  const targets::Scratch scratch;
  ASSERT_TRUE(scratch.shell("printf 'old content\\n' > old.out"));
  const auto before = targets::snapshot(scratch.path());
  const OutputSystem system = systemFor(GetParam());
  {
    OutputFile file(scratch / "old.out", 1, system);
    OutputFile created(scratch / "new.out", 1, system);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(created.open());
    ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
    ASSERT_TRUE(created.finish());
    // Destroyed without commit, as when another output fails.
  }
  EXPECT_EQ(targets::changes(before, targets::snapshot(scratch.path())), "");
}

// A file whose sync fails is not put in place: the sync comes before.
TEST_P(OutputDisk, FailedSyncKeepsTheOldFile) {
  const targets::Scratch scratch;
  ASSERT_TRUE(scratch.shell("printf 'old content\\n' > old.out"));
  const auto before = targets::snapshot(scratch.path());
  OutputSystem system = systemFor(GetParam());
  int synced = 0;
  system.fsync = [&synced](int) {
    ++synced;
    errno = EIO;
    return -1;
  };
  OutputFile file(scratch / "old.out", 1, system);
  ASSERT_TRUE(file.open());
  ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(synced, 1);
  EXPECT_EQ(file.errorMessage(),
            "cannot write '" + (scratch / "old.out") + "': " + std::strerror(EIO));
  EXPECT_EQ(targets::changes(before, targets::snapshot(scratch.path())), "");
}

// A writer that gives up (an encoder, say) fails the file for its reason:
// nothing is put in place, and the message is the file's, with that reason.
// A failure of the system's comes first and keeps its errno.
TEST_P(OutputDisk, WritersReasonFailsTheFile) {
  const targets::Scratch scratch;
  ASSERT_TRUE(scratch.shell("printf 'old content\\n' > old.out"));
  const auto before = targets::snapshot(scratch.path());
  OutputSystem system = systemFor(GetParam());
  {
    OutputFile file(scratch / "old.out", 1, system);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
    file.failBecause("PNG encoding failed");
    EXPECT_NE(file.error(), 0);
    EXPECT_FALSE(file.write(kNew.data(), kNew.size()));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorMessage(),
              "cannot write '" + (scratch / "old.out") + "': PNG encoding failed");
  }
  EXPECT_EQ(targets::changes(before, targets::snapshot(scratch.path())), "");

  system.fsync = [](int) {
    errno = EIO;
    return -1;
  };
  OutputFile synced(scratch / "old.out", 1, system);
  ASSERT_TRUE(synced.open());
  EXPECT_FALSE(synced.finish());
  synced.failBecause("PNG encoding failed");
  EXPECT_EQ(synced.errorMessage(),
            "cannot write '" + (scratch / "old.out") + "': " + std::strerror(EIO));
}

// When the last of several files cannot be put in place, the ones before
// it get their old content back, a new one goes again, and the message
// names the folder that refused. Without the exchange the refusal comes at
// the final rename, after the old file got its backup link: that goes too.
TEST_P(OutputDisk, OneRefusedReplacementUndoesTheOthers) {
  const targets::Scratch scratch;
  ASSERT_TRUE(
      scratch.shell("printf 'old content\\n' > old.out && chmod 600 old.out && "
                    "printf 'last\\n' > last.out"));
  const auto before = targets::snapshot(scratch.path());
  OutputSystem system = systemFor(GetParam());
  const std::string last = scratch / "last.out";
  const bool exchanges = GetParam() != Disk::NoExchange;
  system.renameat2 = [inner = system.renameat2, last, exchanges](int fromFolder, const char* from,
                                                                 int toFolder, const char* to,
                                                                 unsigned flags) {
    if (to == last && (exchanges || flags == 0)) {
      errno = EPERM;
      return -1;
    }
    return inner(fromFolder, from, toFolder, to, flags);
  };
  OutputFile created(scratch / "new.out", 1, system);
  OutputFile replaced(scratch / "old.out", 1, system);
  OutputFile refused(last, 1, system);
  OutputFile* const files[] = {&created, &replaced, &refused};
  for (OutputFile* file : files) {
    ASSERT_TRUE(file->open()) << file->errorMessage();
    ASSERT_TRUE(file->write(kNew.data(), kNew.size()));
  }
  EXPECT_EQ(OutputFile::commitTogether(files), &refused);
  EXPECT_EQ(refused.errorMessage(), "cannot write '" + last + "': cannot replace it in folder '" +
                                        scratch.path() + "': " + std::strerror(EPERM));
  EXPECT_EQ(targets::changes(before, targets::snapshot(scratch.path())), "");
}

// A name taken by another program between open and commit is replaced as
// any file is: the new content in place, nothing else left.
TEST_P(OutputDisk, TargetTakenSinceOpenIsReplaced) {
  const targets::Scratch scratch;
  const OutputSystem system = systemFor(GetParam());
  OutputFile file(scratch / "new.out", 1, system);
  ASSERT_TRUE(file.open()) << file.errorMessage();
  ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
  ASSERT_TRUE(scratch.shell("printf 'old content\\n' > new.out"));
  ASSERT_TRUE(file.commit()) << file.errorMessage();
  const auto after = targets::snapshot(scratch.path());
  EXPECT_EQ(after.size(), 1u) << "a temporary file was left";
  ASSERT_TRUE(after.count("new.out"));
  EXPECT_EQ(contentOf(after.at("new.out")), kNew);
}

// --- signals -------------------------------------------------------------

// Runs body in a child process with the handlers installed and no core
// dump; the child's wait status.
int inChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (const int handled : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
      std::signal(handled, SIG_DFL);
    }
    undoOutputsOnSignals();
    body();
    ::_exit(0);
  }
  // A child stuck (a handler waiting on itself) is killed, so the test ends.
  int status = 0;
  for (int i = 0; i < 2000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    ::usleep(10000);
  }
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  return status;
}

std::string describe(int status) {
  if (WIFSIGNALED(status)) {
    return std::string("killed by ") + ::strsignal(WTERMSIG(status));
  }
  return "exit " + std::to_string(WEXITSTATUS(status));
}

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

const SignalCase kSignalCases[] = {{"Interrupt", SIGINT},
                                   {"Terminate", SIGTERM},
                                   {"HangUp", SIGHUP},
                                   {"Quit", SIGQUIT},
                                   {"BrokenPipe", SIGPIPE}};

class Signal : public testing::TestWithParam<SignalCase> {};

INSTANTIATE_TEST_SUITE_P(Each, Signal, testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Cut short while writing, with named temporaries beside the targets: the
// process dies by the signal and leaves the folder as it was. SIGPIPE comes
// as it does in use, from a pipe whose reader has gone.
TEST_P(Signal, WhileWritingLeavesNothingAndDiesByIt) {
  const SignalCase& c = GetParam();
  const targets::Scratch scratch;
  ASSERT_TRUE(scratch.shell("printf 'old content\\n' > old.out"));
  const auto before = targets::snapshot(scratch.path());
  const int status = inChild([&] {
    const OutputSystem system = systemFor(Disk::Named);
    OutputFile replaced(scratch / "old.out", 1, system);
    OutputFile created(scratch / "new.out", 1, system);
    if (!replaced.open() || !created.open() || !replaced.write(kNew.data(), kNew.size())) {
      ::_exit(3);
    }
    if (c.signal == SIGPIPE) {
      int channel[2];
      if (::pipe(channel) != 0) {
        ::_exit(4);
      }
      ::close(channel[0]);
      OutputFile stream("-", channel[1], system);
      const std::string chunk(1 << 16, 'x');
      if (stream.open()) {
        [[maybe_unused]] const bool ok =
            stream.write(chunk.data(), chunk.size()) && stream.write(chunk.data(), chunk.size());
      }
      ::_exit(5);
    }
    ::raise(c.signal);
    ::_exit(6);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << describe(status);
  EXPECT_EQ(targets::changes(before, targets::snapshot(scratch.path())), "");
}

// A signal between two replacements: the first swapped back, nothing left.
TEST_P(OutputDisk, SignalBetweenTwoReplacementsUndoesTheFirst) {
  const targets::Scratch scratch;
  ASSERT_TRUE(scratch.shell("printf 'old content\\n' > old.out && printf 'second\\n' > two.out"));
  const auto before = targets::snapshot(scratch.path());
  const Disk disk = GetParam();
  const std::string first = scratch / "old.out";
  const int status = inChild([&] {
    OutputSystem system = systemFor(disk);
    system.renameat2 = [inner = system.renameat2, first](int fromFolder, const char* from,
                                                         int toFolder, const char* to,
                                                         unsigned flags) {
      const int result = inner(fromFolder, from, toFolder, to, flags);
      if (result == 0 && to == first) {
        ::raise(SIGTERM);
      }
      return result;
    };
    OutputFile one(first, 1, system);
    OutputFile two(scratch / "two.out", 1, system);
    OutputFile* const files[] = {&one, &two};
    for (OutputFile* file : files) {
      if (!file->open() || !file->write(kNew.data(), kNew.size())) {
        ::_exit(3);
      }
    }
    [[maybe_unused]] OutputFile* const failed = OutputFile::commitTogether(files);
    ::_exit(failed == nullptr ? 4 : 5);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describe(status);
  EXPECT_EQ(targets::changes(before, targets::snapshot(scratch.path())), "");
}

// An ignored signal stays ignored: the run goes on and commits.
TEST(OutputSignals, AnIgnoredSignalStaysIgnored) {
  const targets::Scratch scratch;
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGHUP, SIG_IGN);
    undoOutputsOnSignals();
    OutputFile file(scratch / "new.out");
    const bool ok = file.open() && file.write(kNew.data(), kNew.size());
    ::raise(SIGHUP);
    ::_exit(ok && file.commit() ? 0 : 3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
  EXPECT_EQ(contentOf(targets::snapshot(scratch.path())["new.out"]), kNew);
}

// --- writing -------------------------------------------------------------

// Large writes pass the buffer without reordering what went before.
TEST(OutputFile, ContentArrivesInOrderAcrossTheBuffer) {
  const targets::Scratch scratch;
  std::string expected;
  {
    OutputFile file(scratch / "big.out");
    ASSERT_TRUE(file.open());
    for (int i = 0; i < 200; ++i) {
      const std::string chunk(static_cast<std::size_t>(i * 997 % 70000),
                              static_cast<char>('a' + i % 26));
      ASSERT_TRUE(file.write(chunk.data(), chunk.size()));
      expected += chunk;
    }
    ASSERT_TRUE(file.commit());
  }
  const auto after = targets::snapshot(scratch.path());
  EXPECT_TRUE(contentOf(after.at("big.out")) == expected);
}

// finish() writes everything out but replaces nothing yet, so that several
// outputs all complete before the first rename; nothing can follow it.
TEST(OutputFile, FinishWritesOutCommitReplaces) {
  const targets::Scratch scratch;
  ASSERT_TRUE(scratch.shell("printf 'old content\\n' > old.out"));
  OutputFile file(scratch / "old.out");
  ASSERT_TRUE(file.open());
  ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
  ASSERT_TRUE(file.finish());
  const auto between = targets::snapshot(scratch.path());
  EXPECT_EQ(contentOf(between.at("old.out")), kOld);
  ASSERT_TRUE(file.commit()) << file.errorMessage();
  const auto after = targets::snapshot(scratch.path());
  EXPECT_EQ(after.size(), 1u) << "a temporary file was left";
  EXPECT_EQ(contentOf(after.at("old.out")), kNew);

  OutputFile closed(scratch / "other.out");
  ASSERT_TRUE(closed.open());
  ASSERT_TRUE(closed.finish());
  EXPECT_FALSE(closed.write("x", 1));
}

}  // namespace
