// The renderer on a problem of one's own: --model, --data and --prior
// through every output, and the refusals of bad models and files.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "model/Problem.h"
#include "render/Render.h"
#include "support/RenderRun.h"

namespace {

using renderrun::Outcome;
using renderrun::runRender;

// The test passes this text to --model as it stands and expects it back unchanged in the run's
// "model: y = ..." line, so a change here, even of a blank, must be made in that expectation too.
constexpr const char* kExponentialModel = "20*exp(-p1*t) - 8*exp(-p2*t)";
// Ten rows under the header that the NoHeader case shows to be required. The "#" line is skipped
// but still counts as a line of the file. The test relies on the count of ten and on the first row
// coming back as the texts 1, 4.5 and 7.5.
constexpr const char* kExponentialData =
    "t,lower,upper\n"
    "# published with the example\n"
    "1,4.5,7.5\n2,0.67,4.6\n3,-1,2.8\n4,-1.7,1.7\n5,-1.9,0.93\n"
    "6,-1.8,0.5\n7,-1.6,0.24\n8,-1.4,0.09\n9,-1.2,0.0089\n10,-1,-0.031\n";

// Gives each test a temporary folder of its own, so that fixed names such as "s.json" cannot clash
// between tests. The helpers take bare names and resolve them through path(); the folder goes when
// dir_ is destroyed.
class ProblemRenderTest : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs with paths into a
  // folder that was not created.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  [[nodiscard]] QString path(const char* name) const {
    return dir_.filePath(QString::fromLatin1(name));
  }

  // Returns void because the ASSERT macros need it. A failure ends this helper but not the calling
  // test, which goes on and fails at its own checks. The file is closed on return, before a
  // renderer run reads it.
  void write(const char* name, const std::string& text) const {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
  }

  // Returns a value, so it can only use EXPECT: a file that cannot be opened is reported by name
  // and then read as an empty array.
  [[nodiscard]] QByteArray read(const char* name) const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
  }

  // Text that is not a JSON object gives an empty object without a failure of its own. A missing
  // key then reads as undefined, 0 or "", so callers also check a value that has to be there.
  [[nodiscard]] QJsonObject json(const char* name) const {
    return QJsonDocument::fromJson(read(name)).object();
  }

  [[nodiscard]] QStringList files() const {
    return QDir(dir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir_;
};

// The run's time, and the problem, which the built-in run does not name.
QJsonObject withoutRunFields(QJsonObject object) {
  // toObject() returns a copy, so removing a key changes nothing in the document until the copy is
  // assigned back, as is done for both nested objects.
  QJsonObject summary = object[QStringLiteral("summary")].toObject();
  summary.remove(QStringLiteral("seconds"));
  object[QStringLiteral("summary")] = summary;
  QJsonObject parameters = object[QStringLiteral("parameters")].toObject();
  parameters.remove(QStringLiteral("problem"));
  object[QStringLiteral("parameters")] = parameters;
  return object;
}

// The document's model written out, run through its program to nearest:
// the built-in run's trace, summary and box exports, in both views.
TEST_F(ProblemRenderTest, BuiltInModelAsTextGivesTheBuiltInRun) {
  // Both views and both rules are covered: the first and third run keep the default rule, the
  // second asks for at-most. Each list is the common part, to which the two runs compared add
  // their outputs.
  const QStringList runs[] = {
      {"--view", "parameters", "--outliers", "2"},
      {"--view", "parameters", "--outliers", "3", "--rule", "at-most"},
      {"--view", "data", "--outliers", "1", "--resolution", "0.05"},
  };
  for (const QStringList& common : runs) {
    SCOPED_TRACE(common.join(u' ').toStdString());
    // The prefix keeps the two runs' files apart: "b" gives b.trace, b.json and b-boxes.csv, "m"
    // the same with m. The next pass of the loop overwrites them.
    const auto outputs = [&](const char* prefix) {
      const QString p = QString::fromLatin1(prefix);
      return QStringList{"--trace",   dir_.filePath(p + ".trace"),
                         "--summary", dir_.filePath(p + ".json"),
                         "--boxes",   dir_.filePath(p + "-boxes.csv")};
    };
    const Outcome builtIn = runRender(common + outputs("b"));
    ASSERT_EQ(builtIn.status, 0) << builtIn.err;
    // Without --rounding a problem from --model is rounded outward, while the built-in run rounds
    // to nearest; outward intervals are wider and could settle boxes differently. With no --data
    // the model meets the six built-in measurements.
    const Outcome model = runRender(
        common + outputs("m") +
        QStringList{"--model", QString::fromLatin1(kBuiltInModel), "--rounding", "nearest"});
    ASSERT_EQ(model.status, 0) << model.err;
    // The comparison is made outside the macro so that a failure does not print two whole traces.
    EXPECT_TRUE(read("b.trace") == read("m.trace")) << "the traces differ";
    // Two unreadable or empty files would compare equal above; this check rules that out.
    EXPECT_GT(read("b.trace").size(), 0);
    EXPECT_EQ(read("b-boxes.csv").toStdString(), read("m-boxes.csv").toStdString());
    EXPECT_EQ(withoutRunFields(json("b.json")), withoutRunFields(json("m.json")));
    const QJsonObject problem =
        json("m.json")[QStringLiteral("parameters")][QStringLiteral("problem")].toObject();
    EXPECT_EQ(problem[QStringLiteral("model")].toString().toStdString(), kBuiltInModel);
    EXPECT_EQ(problem[QStringLiteral("measurements")].toArray().size(), 6);
    EXPECT_TRUE(
        json("b.json")[QStringLiteral("parameters")][QStringLiteral("problem")].isUndefined());
    // The box JSON carries the same parameters.
    const Outcome boxes = runRender(common + QStringList{"--boxes", path("m.json"), "--model",
                                                         QString::fromLatin1(kBuiltInModel)});
    ASSERT_EQ(boxes.status, 0) << boxes.err;
    // The run just made has replaced the summary in m.json with a box export, so the checks of the
    // summary have to stand before it. Rounding was left at its default there, which does not
    // matter since only the model's text is compared.
    EXPECT_EQ(json("m.json")[QStringLiteral("parameters")][QStringLiteral("problem")]
                  .toObject()[QStringLiteral("model")]
                  .toString()
                  .toStdString(),
              kBuiltInModel);
  }
}

// The classic exponential example, rounded outward by default and
// certified in MPFI: every verdict confirmed for q = 0, 1 and 2.
TEST_F(ProblemRenderTest, ExponentialExampleIsCertifiedUnderAtMost) {
  write("exp.csv", kExponentialData);
  for (const char* q : {"0", "1", "2"}) {
    SCOPED_TRACE(std::string("q = ") + q);
    const Outcome run =
        runRender({"--model", kExponentialModel, "--data", path("exp.csv"), "--prior", "0:1,0:1",
                   "--rule", "at-most", "--outliers", q, "--certify", "--summary", path("s.json"),
                   "--output", path("e.png"), "--figure"});
    // Status 0 already says that certification found nothing unconfirmed, since such a run ends
    // with 3. It stops the loop before missing files are read.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("every verdict confirmed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("model: y = 20*exp(-p1*t) - 8*exp(-p2*t), 10 measurements"),
              std::string::npos)
        << run.err;
    const QJsonObject summary = json("s.json");
    const QJsonObject parameters = summary[QStringLiteral("parameters")].toObject();
    EXPECT_EQ(parameters[QStringLiteral("rounding")].toString(), QStringLiteral("outward"));
    // The bounds are expected as texts, not numbers: the decimals of the file's first row,
    // 1,4.5,7.5, come back as they were written, with no trip through a double.
    const QJsonArray first = parameters[QStringLiteral("problem")][QStringLiteral("measurements")]
                                 .toArray()
                                 .first()
                                 .toArray();
    EXPECT_EQ(first, (QJsonArray{"1", "4.5", "7.5"}));
    const QJsonObject certification = summary[QStringLiteral("certification")].toObject();
    EXPECT_TRUE(certification[QStringLiteral("all_confirmed")].toBool());
    const QJsonObject feasible = certification[QStringLiteral("feasible")].toObject();
    const QJsonObject infeasible = certification[QStringLiteral("infeasible")].toObject();
    // "All confirmed" would also hold if no verdict had been checked; at least one confirmed box
    // shows that the certification had work to do.
    EXPECT_GT(feasible[QStringLiteral("confirmed")].toInt() +
                  infeasible[QStringLiteral("confirmed")].toInt(),
              0);
    EXPECT_EQ(feasible[QStringLiteral("undecided")].toInt(), 0);
    EXPECT_EQ(infeasible[QStringLiteral("contradicted")].toInt(), 0);
  }
  // Both views of a problem draw through their own data frame.
  const Outcome data = runRender({"--model", kExponentialModel, "--data", path("exp.csv"),
                                  "--prior", "0:1,0:1", "--rule", "at-most", "--outliers", "1",
                                  "--view", "data", "--output", path("d.svg")});
  ASSERT_EQ(data.status, 0) << data.err;
}

// One refused command line. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores; each text in mentions has to occur in the message.
struct BadProblemCase {
  const char* name;
  std::vector<const char*> args;  // "@data" is the file holding data
  const char* data;               // nullptr: no file written
  std::vector<const char*> mentions;
};

// GoogleTest finds this by argument type and prints the row's name in failures; otherwise it would
// show the struct's bytes.
void PrintTo(const BadProblemCase& row, std::ostream* os) {
  *os << row.name;
}

class BadProblem : public ProblemRenderTest, public testing::WithParamInterface<BadProblemCase> {};

TEST_P(BadProblem, OneLineStatus2AndNoOutput) {
  const BadProblemCase& row = GetParam();
  // A null pointer and "" differ: the EmptyFile row writes a file of no bytes, while a null row
  // writes none.
  if (row.data != nullptr) {
    write("data.csv", row.data);
  }
  QStringList args;
  for (const char* arg : row.args) {
    args << (QString::fromLatin1(arg) == QLatin1StringView("@data") ? path("data.csv")
                                                                    : QString::fromUtf8(arg));
  }
  // Valid targets for a picture and a summary are added to each row, so the refusal has to come
  // from the row's own arguments, and the listing at the end can show that neither file was
  // created.
  args << "--output" << path("p.png") << "--summary" << path("s.json");
  const Outcome run = runRender(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Searching backwards from position 0 can match only at position 0, which makes this a test of
  // the message's beginning.
  EXPECT_EQ(run.err.rfind("sivia-render: ", 0), 0U) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
  EXPECT_NE(run.err.find("; accepted: "), std::string::npos) << run.err;
  for (const char* mention : row.mentions) {
    EXPECT_NE(run.err.find(mention), std::string::npos)
        << "no \"" << mention << "\" in " << run.err;
  }
  QStringList expected;
  if (row.data != nullptr) {
    expected << "data.csv";
  }
  EXPECT_EQ(files(), expected) << "something was written";
}

// One "t" and 4096 blanks make 4097 characters, one more than the 4096 the message must mention.
// The string stands before the table because the table stores its c_str(), and objects of one
// source file are initialised in the order they are defined.
const std::string kLongModel = "t" + std::string(4096, ' ');

const BadProblemCase kBadProblems[] = {
    {"ModelEndsEarly", {"--model", "1+"}, nullptr, {"--model column 3", "formula in t, p1"}},
    {"UnknownName", {"--model", "p3*t"}, nullptr, {"column 1"}},
    {"UnclosedParenthesis", {"--model", "sqrt(t"}, nullptr, {"')'"}},
    {"FractionalExponent", {"--model", "t^0.5"}, nullptr, {"column"}},
    {"LongModel", {"--model", kLongModel.c_str()}, nullptr, {"4096"}},
    {"EmptyModel", {"--model", " "}, nullptr, {"empty model"}},
    {"MissingFile", {"--data", "/nonexistent/m.csv"}, nullptr, {"cannot be read"}},
    {"NoHeader", {"--data", "@data"}, "1,2,3\n", {"line 1", "t,lower,upper"}},
    {"EmptyFile", {"--data", "@data"}, "", {"line 1", "no header"}},
    {"TwoValues", {"--data", "@data"}, "t,lower,upper\n1,2\n", {"line 2", "3 values"}},
    {"NotANumber", {"--data", "@data"}, "t,lower,upper\n# c\n1,x,3\n", {"line 3", "'x'"}},
    {"InfiniteValue", {"--data", "@data"}, "t,lower,upper\n1,0,1e999\n", {"line 2"}},
    {"LowerAboveUpper",
     {"--data", "@data"},
     "t,lower,upper\n1,3,2\n",
     {"line 2", "lower <= upper"}},
    {"OnlyHeader", {"--data", "@data"}, "t,lower,upper\n\n", {"no measurement"}},
    {"QAboveN",
     {"--model", "t*p1", "--outliers", "7"},
     nullptr,
     {"out of range for 6 measurements", "0 to 6"}},
    {"QNegative", {"--data", "@data", "--outliers", "-1"}, "t,lower,upper\n1,0,1\n", {"0 to 1"}},
    {"PriorNotFinite", {"--model", "t", "--prior", "0:inf,0:1"}, nullptr, {"prior"}},
    {"PriorEmptySide", {"--model", "t", "--prior", "0:0,0:1"}, nullptr, {"empty side"}},
};

INSTANTIATE_TEST_SUITE_P(Table, BadProblem, testing::ValuesIn(kBadProblems),
                         [](const auto& info) { return std::string(info.param.name); });

// A problem's prior may reach p2 <= 0 and beyond 1e6: the built-in model's
// needs are not every model's.
TEST_F(ProblemRenderTest, PriorOfAProblemTakesAnyFiniteBounds) {
  // The sum p1 + p2*t is at most -1e6 for t >= 0, far below measurements of ordinary size, hence
  // six outliers. The resolution of 10 keeps p1's side at 500000 / 10 = 50000 steps, under the
  // limit of 100000.
  const Outcome run =
      runRender({"--model", "p1 + p2*t", "--prior", "-1.5e6:-1e6,-3:0", "--resolution", "10",
                 "--outliers", "6", "--summary", path("s.json")});
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject prior =
      json("s.json")[QStringLiteral("parameters")][QStringLiteral("prior")].toObject();
  // Both bounds are exact in a double, so plain equality is right.
  EXPECT_EQ(prior[QStringLiteral("p1")].toArray().first().toDouble(), -1.5e6);
  EXPECT_EQ(prior[QStringLiteral("p2")].toArray().first().toDouble(), -3);
}

}  // namespace
