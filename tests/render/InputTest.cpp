// The renderer's inputs that are no plain file: a named pipe with no writer
// is refused at once as --data, as --problem and as a problem file's CSV;
// a pipe of `<(...)` is read. Each run is the binary, given 20 s: a
// regression that waits for a writer fails instead of hanging.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Ran {
  bool finished = false;
  int status = -1;
  QByteArray out;
  QByteArray err;
};

Ran run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  Ran ran;
  ran.finished = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit;
  if (!ran.finished) {
    process.kill();
    process.waitForFinished();
  }
  ran.status = process.exitCode();
  ran.out = process.readAllStandardOutput();
  ran.err = process.readAllStandardError();
  return ran;
}

struct Case {
  const char* name;
  QStringList args;  // FIFO and DIR stand for the pipe and the scratch folder
  const char* mentions;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class PipeWithoutWriter : public testing::TestWithParam<Case> {};

TEST_P(PipeWithoutWriter, IsRefusedAtOnce) {
  const Case& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QFile problem(dir.filePath(QStringLiteral("p.json")));
  ASSERT_TRUE(problem.open(QIODevice::WriteOnly));
  problem.write(R"({"model": "p1", "prior": {"p1": [0, 1], "p2": [0, 1]},
                    "measurements": "pipe.csv"})");
  problem.close();
  QStringList args = c.args;
  args.replaceInStrings(QStringLiteral("FIFO"), fifo);
  args.replaceInStrings(QStringLiteral("DIR"), dir.path());
  args << QStringLiteral("--summary") << dir.filePath(QStringLiteral("s.json"));
  const Ran ran = run(QStringLiteral(SIVIA_RENDER_BINARY), args);
  ASSERT_TRUE(ran.finished) << "waited for a writer: " << ran.err.toStdString();
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, QByteArray());
  EXPECT_EQ(ran.err.count('\n'), 1) << ran.err.toStdString();
  EXPECT_TRUE(ran.err.contains(c.mentions)) << ran.err.toStdString();
  EXPECT_TRUE(ran.err.contains("a pipe with no writer and nothing in it")) << ran.err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("s.json"))));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PipeWithoutWriter,
    testing::Values(
        Case{"Data", {"--data", "FIFO"}, "/pipe.csv' cannot be read: "},
        Case{"Problem", {"--problem", "FIFO"}, "/pipe.csv': "},
        Case{"ProblemFileCsv", {"--problem", "DIR/p.json"}, "measurements: cannot read"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// What a user types today: the measurements from a command's output.
TEST(ProcessSubstitution, IsReadAsTheFile) {
  const Ran ran =
      run(QStringLiteral("bash"),
          {QStringLiteral("-c"),
           QStringLiteral("exec \"$0\" --data <(printf 't,lower,upper\\n1,0,1\\n2,0,1\\n') "
                          "--model p1 --prior 0:1,0:1 --summary -"),
           QStringLiteral(SIVIA_RENDER_BINARY)});
  ASSERT_TRUE(ran.finished) << ran.err.toStdString();
  EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(ran.out)
                              .object()[QStringLiteral("parameters")]
                              .toObject()[QStringLiteral("problem")]
                              .toObject()[QStringLiteral("measurements")]
                              .toArray();
  EXPECT_EQ(rows.size(), 2) << ran.out.toStdString();
}

}  // namespace
