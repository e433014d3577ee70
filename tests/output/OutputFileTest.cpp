#include "output/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/OutputTargets.h"

namespace {

using targets::Outcome;
using targets::Row;

const std::string kOld = "old content\n";
const std::string kNew = "new content, longer than the old\n";

class Target : public testing::TestWithParam<Row> {};

TEST_P(Target, WritesAsTheKindRequiresAndChangesNothingElse) {
  const Row& row = GetParam();
  if (const char* reason = targets::skipReason(row)) {
    GTEST_SKIP() << reason;
  }
  const targets::Scratch scratch;
  ASSERT_TRUE(targets::prepare(scratch, row)) << row.setup;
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
  {
    OutputFile file(scratch / row.target, out);
    if (row.outcome == Outcome::Refused) {
      OutputFile second(scratch / row.second, out);
      ASSERT_TRUE(file.resolve()) << file.errorMessage();
      ASSERT_TRUE(second.resolve()) << second.errorMessage();
      EXPECT_TRUE(file.identity() == second.identity());
    } else {
      const bool written = file.open() && file.write(kNew.data(), kNew.size()) && file.commit();
      if (row.outcome == Outcome::Failed) {
        EXPECT_FALSE(written);
        EXPECT_EQ(file.error(), row.error)
            << "got " << std::strerror(file.error()) << ", expected " << std::strerror(row.error);
        const std::string name = std::string(row.target) == "-"
                                     ? std::string("standard output")
                                     : "'" + (scratch / row.target) + "'";
        EXPECT_EQ(file.errorMessage(), "cannot write " + name + ": " + std::strerror(row.error));
      } else {
        EXPECT_TRUE(written) << file.errorMessage();
        EXPECT_EQ(file.inPlace(), row.outcome == Outcome::Streamed);
      }
    }
  }
  ::close(out);

  if (reader) {
    EXPECT_EQ(reader->received(), kNew);
  }
  const auto after = targets::snapshot(scratch.path());
  if (row.outcome == Outcome::Replaced) {
    const std::string receiver = row.receiver;
    ASSERT_TRUE(after.count(receiver)) << "nothing at " << receiver;
    const std::string& got = after.at(receiver);
    EXPECT_EQ(got.substr(got.find(": ") + 2), kNew);
    if (before.count(receiver)) {
      // Same permissions as the file it replaced.
      EXPECT_EQ(got.substr(0, got.find(": ")), before[receiver].substr(0, got.find(": ")));
    }
    before[receiver] = got;
  }
  EXPECT_EQ(targets::changes(before, after), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, Target, testing::ValuesIn(targets::rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed write leaves no temporary file and the old content in place.
TEST(OutputFile, NothingCommittedMeansNothingChanged) {
  const targets::Scratch scratch;
  ASSERT_TRUE(scratch.shell("printf 'old content\\n' > old.out"));
  const auto before = targets::snapshot(scratch.path());
  {
    OutputFile file(scratch / "old.out");
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
    // Destroyed without commit, as when another output fails.
  }
  EXPECT_EQ(targets::changes(before, targets::snapshot(scratch.path())), "");
}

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
  const std::string& got = after.at("big.out");
  EXPECT_TRUE(got.substr(got.find(": ") + 2) == expected);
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
  EXPECT_EQ(between.at("old.out").substr(between.at("old.out").find(": ") + 2), kOld);
  ASSERT_TRUE(file.commit()) << file.errorMessage();
  const auto after = targets::snapshot(scratch.path());
  EXPECT_EQ(after.size(), 1u) << "a temporary file was left";
  EXPECT_EQ(after.at("old.out").substr(after.at("old.out").find(": ") + 2), kNew);

  OutputFile closed(scratch / "other.out");
  ASSERT_TRUE(closed.open());
  ASSERT_TRUE(closed.finish());
  EXPECT_FALSE(closed.write("x", 1));
}

}  // namespace
