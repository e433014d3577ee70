// sivia-render --problem: a problem file, its defaults and the options that
// override them, through every output.

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "render/Render.h"
#include "support/RenderRun.h"

namespace {

using renderrun::Outcome;
using renderrun::runRender;

QString example(const char* name) {
  return QStringLiteral(SIVIA_EXAMPLES_DIR "/") + QString::fromLatin1(name);
}

QByteArray contents(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

QJsonObject jsonOf(const QByteArray& bytes) {
  return QJsonDocument::fromJson(bytes).object();
}

QJsonObject parametersOf(const QJsonObject& summary) {
  return summary[QStringLiteral("parameters")].toObject();
}

double areaOf(const QJsonObject& summary, const char* which) {
  return summary[QStringLiteral("summary")]
      .toObject()[QStringLiteral("areas")]
      .toObject()[QLatin1StringView(which)]
      .toDouble();
}

// The summary without what differs between two runs of one paving: the
// time it took, and the problem as it was written (a problem of one's own
// shows its model and measurements, the built-in one none).
QJsonObject timeless(QJsonObject summary) {
  QJsonObject part = summary[QStringLiteral("summary")].toObject();
  part.remove(QStringLiteral("seconds"));
  summary[QStringLiteral("summary")] = part;
  QJsonObject parameters = summary[QStringLiteral("parameters")].toObject();
  parameters.remove(QStringLiteral("problem"));
  summary[QStringLiteral("parameters")] = parameters;
  return summary;
}

class ProblemOption : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  [[nodiscard]] QString path(const char* name) const {
    return dir_.filePath(QString::fromLatin1(name));
  }
  // A file in the test's folder with the given text.
  QString write(const char* name, const QByteArray& text) const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
  }

  QTemporaryDir dir_;
};

// --- refused ---------------------------------------------------------------

struct RefusedCase {
  const char* name;
  const char* fileText;  // written as bad.json; nullptr: no such file
  std::vector<const char*> extra;
  std::vector<const char*> mentions;
};

void PrintTo(const RefusedCase& row, std::ostream* os) {
  *os << row.name;
}

class Refused : public ProblemOption, public testing::WithParamInterface<RefusedCase> {};

// Status 2 and the reader's one line, with no "accepted" added twice; no
// output written.
TEST_P(Refused, OneLineAndStatus2) {
  const RefusedCase& row = GetParam();
  const QString file =
      row.fileText != nullptr ? write("bad.json", row.fileText) : path("missing.json");
  QStringList args{QStringLiteral("--problem"), file, QStringLiteral("--summary"), path("s.json")};
  for (const char* arg : row.extra) {
    args << QString::fromUtf8(arg);
  }
  const Outcome run = runRender(args);
  EXPECT_EQ(run.status, kRenderBadUsage);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("sivia-render: ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
  if (const std::size_t accepted = run.err.find("accepted"); accepted != std::string::npos) {
    EXPECT_EQ(run.err.find("accepted", accepted + 1), std::string::npos) << run.err;
  }
  for (const char* mention : row.mentions) {
    EXPECT_NE(run.err.find(mention), std::string::npos) << "no '" << mention << "' in " << run.err;
  }
  EXPECT_FALSE(QFile::exists(path("s.json")));
}

constexpr const char* kLine =
    R"({"model": "p1 + p2*t", "prior": {"p1": [-1, 3], "p2": [0, 1]},
        "measurements": [[1, 1, 2], [2, 2, 3], [3, 3, 4]]})";

const RefusedCase kRefused[] = {
    {"NoSuchFile", nullptr, {}, {"missing.json"}},
    {"NotJson", "{", {}, {"bad.json"}},
    {"MissingModel",
     R"({"prior": {"p1": [0, 1], "p2": [0, 1]}, "measurements": [[1, 0, 1]]})",
     {},
     {"bad.json", "model"}},
    {"BadDefault",
     R"({"model": "p1", "prior": {"p1": [0, 1], "p2": [0, 1]}, "measurements": [[1, 0, 1]],
         "rule": "atmost"})",
     {},
     {"bad.json", "rule", "at-most"}},
    // q counts the problem's three measurements, not the built-in six.
    {"OutliersAboveN", kLine, {"--outliers", "4"}, {"outlier count 4", "0 to 3"}},
    {"NegativeOutliers", kLine, {"--outliers", "-1"}, {"outlier count -1", "0 to 3"}},
    // The override is checked as the built-in prior is.
    {"EmptyPriorSide", kLine, {"--prior", "1:1,0:1"}, {"prior '1:1,0:1' has an empty side"}},
    // The parser names what it knows; the option adds what it accepts.
    {"UnknownNameInModel", kLine, {"--model", "2*pi*t"}, {"unknown name 'pi'", "a formula"}},
    {"NameBeyondAscii", kLine, {"--model", "p\xC3\xA9*t"}, {"unknown name 'p\xC3\xA9'"}},
    {"ResolutionTooFine",
     kLine,
     {"--prior", "-1000:1000,0:1", "--resolution", "0.0001"},
     {"too fine"}},
};

INSTANTIATE_TEST_SUITE_P(ProblemOption, Refused, testing::ValuesIn(kRefused));

// A problem's model is evaluated where it is defined: a prior down to p2 = 0
// is the problem's to take, as its file may.
TEST_F(ProblemOption, PriorOverrideReachesP2Zero) {
  const Outcome run =
      runRender({QStringLiteral("--problem"), write("line.json", kLine), QStringLiteral("--prior"),
                 QStringLiteral("-1:3,-1:1"), QStringLiteral("--summary"), QStringLiteral("-")});
  ASSERT_EQ(run.status, kRenderOk) << run.err;
  const QJsonArray p2 =
      parametersOf(jsonOf(QByteArray::fromStdString(run.out)))[QStringLiteral("prior")]
          .toObject()[QStringLiteral("p2")]
          .toArray();
  EXPECT_EQ(p2, (QJsonArray{-1, 1}));
}

// --- the examples ----------------------------------------------------------

struct ExampleCase {
  const char* file;
  int outliers;      // the file's default, or 0
  const char* rule;  // the file's default, or exactly
  const char* view;
  std::vector<const char*> extra;  // keeps the data views' runs small
};

void PrintTo(const ExampleCase& row, std::ostream* os) {
  *os << row.file << ' ' << row.view;
}

class Example : public ProblemOption, public testing::WithParamInterface<ExampleCase> {};

// Every output of one run: the picture as a figure, the trace, the summary,
// both box exports and the certification; each one consistent with the
// file's defaults and with the others.
TEST_P(Example, ThroughEveryOutput) {
  const ExampleCase& row = GetParam();
  QStringList args{
      QStringLiteral("--problem"),   example(row.file),          QStringLiteral("--view"),
      QString::fromLatin1(row.view), QStringLiteral("--output"), path("figure.png"),
      QStringLiteral("--figure"),    QStringLiteral("--trace"),  path("trace.txt"),
      QStringLiteral("--summary"),   path("summary.json"),       QStringLiteral("--certify")};
  for (const char* arg : row.extra) {
    args << QString::fromLatin1(arg);
  }
  const Outcome csv = runRender(args + QStringList{QStringLiteral("--boxes"), path("boxes.csv")});
  ASSERT_TRUE(csv.status == kRenderOk || csv.status == kRenderUnconfirmed) << csv.err;
  EXPECT_EQ(csv.out, "");

  const QImage figure(path("figure.png"), "PNG");
  EXPECT_FALSE(figure.isNull());
  EXPECT_GT(contents(path("trace.txt")).count('\n'), 10);

  const QJsonObject summary = jsonOf(contents(path("summary.json")));
  const QJsonObject parameters = parametersOf(summary);
  EXPECT_EQ(parameters[QStringLiteral("outliers")].toInt(), row.outliers);
  EXPECT_EQ(parameters[QStringLiteral("rule")].toString(), QLatin1StringView(row.rule));
  EXPECT_EQ(parameters[QStringLiteral("view")].toString(), QLatin1StringView(row.view));
  EXPECT_TRUE(summary.contains(QStringLiteral("certification")));
  EXPECT_EQ(csv.status == kRenderOk, summary[QStringLiteral("certification")]
                                         .toObject()[QStringLiteral("all_confirmed")]
                                         .toBool());

  const QJsonObject boxes =
      summary[QStringLiteral("summary")].toObject()[QStringLiteral("boxes")].toObject();
  const double total = boxes[QStringLiteral("feasible")].toDouble() +
                       boxes[QStringLiteral("infeasible")].toDouble() +
                       boxes[QStringLiteral("boundary")].toDouble();
  EXPECT_GT(total, 0);
  // The CSV: a header and one row per box of the summary.
  EXPECT_EQ(contents(path("boxes.csv")).count('\n'), static_cast<qsizetype>(total) + 1);

  const Outcome json = runRender(args + QStringList{QStringLiteral("--boxes"), path("boxes.json")});
  ASSERT_EQ(json.status, csv.status) << json.err;
  EXPECT_FALSE(jsonOf(contents(path("boxes.json"))).isEmpty());
}

const ExampleCase kExamples[] = {
    {"document.json", 2, "exactly", "parameters", {}},
    {"document.json", 0, "exactly", "data", {"--outliers", "0"}},
    {"exponential.json", 0, "at-most", "parameters", {}},
    {"exponential.json", 1, "at-most", "data", {"--outliers", "1", "--resolution", "0.05"}},
    {"line.json", 2, "exactly", "parameters", {}},
    {"line.json", 2, "exactly", "data", {"--resolution", "0.05"}},
};

INSTANTIATE_TEST_SUITE_P(ProblemOption, Example, testing::ValuesIn(kExamples));

// The options override the file's defaults: line.json with fewer than its
// two outliers has no feasible parameters, with its two some; exponential's
// at-most rule turned exactly changes the paving.
TEST_F(ProblemOption, OptionsOverrideTheDefaults) {
  const auto summary = [&](QStringList args) {
    const Outcome run = runRender(args << QStringLiteral("--summary") << QStringLiteral("-"));
    EXPECT_EQ(run.status, kRenderOk) << run.err;
    return jsonOf(QByteArray::fromStdString(run.out));
  };
  const QString line = example("line.json");
  const QJsonObject two = summary({QStringLiteral("--problem"), line});
  const QJsonObject one = summary(
      {QStringLiteral("--problem"), line, QStringLiteral("--outliers"), QStringLiteral("1")});
  EXPECT_GT(areaOf(two, "feasible"), 0);
  EXPECT_EQ(areaOf(one, "feasible"), 0);
  EXPECT_EQ(parametersOf(one)[QStringLiteral("outliers")].toInt(), 1);

  const QString exponential = example("exponential.json");
  const QJsonObject atMost = summary({QStringLiteral("--problem"), exponential});
  const QJsonObject exactly = summary({QStringLiteral("--problem"), exponential,
                                       QStringLiteral("--rule"), QStringLiteral("exactly")});
  EXPECT_EQ(parametersOf(exactly)[QStringLiteral("rule")].toString(), QStringLiteral("exactly"));
  EXPECT_NE(timeless(atMost), timeless(exactly));

  const QJsonObject coarse =
      summary({QStringLiteral("--problem"), line, QStringLiteral("--resolution"),
               QStringLiteral("0.1"), QStringLiteral("--rounding"), QStringLiteral("outward"),
               QStringLiteral("--prior"), QStringLiteral("0:2,0:1")});
  const QJsonObject parameters = parametersOf(coarse);
  EXPECT_EQ(parameters[QStringLiteral("resolution")].toDouble(), 0.1);
  EXPECT_EQ(parameters[QStringLiteral("rounding")].toString(), QStringLiteral("outward"));
  EXPECT_EQ(parameters[QStringLiteral("prior")].toObject()[QStringLiteral("p1")].toArray(),
            (QJsonArray{0, 2}));
}

// --model and --data replace the file's model and measurements, each alone;
// its defaults still hold, q checked against the measurements in force.
TEST_F(ProblemOption, ModelAndDataOverrideTheFile) {
  const QString line = example("line.json");
  const auto run = [&](QStringList args) {
    return runRender(QStringList{QStringLiteral("--problem"), line} + args +
                     QStringList{QStringLiteral("--summary"), QStringLiteral("-")});
  };
  const Outcome file = run({});
  ASSERT_EQ(file.status, kRenderOk) << file.err;
  const QJsonObject fromFile = jsonOf(QByteArray::fromStdString(file.out));
  EXPECT_GT(areaOf(fromFile, "feasible"), 0);
  // The line's rows have no rounding: a problem of one's own is rounded outward.
  EXPECT_EQ(parametersOf(fromFile)[QStringLiteral("rounding")].toString(),
            QStringLiteral("outward"));

  // The same model written the other way round paves the same.
  const Outcome swapped = run({QStringLiteral("--model"), QStringLiteral("p2*t + p1")});
  ASSERT_EQ(swapped.status, kRenderOk) << swapped.err;
  EXPECT_EQ(timeless(jsonOf(QByteArray::fromStdString(swapped.out))), timeless(fromFile));
  // A line far above the points fits none of them.
  const Outcome shifted = run({QStringLiteral("--model"), QStringLiteral("p1 + p2*t + 100")});
  ASSERT_EQ(shifted.status, kRenderOk) << shifted.err;
  EXPECT_EQ(areaOf(jsonOf(QByteArray::fromStdString(shifted.out)), "feasible"), 0);

  // Three points exactly on y = 1 + t/2: with the file's q = 2 some
  // parameters fit; one point is fewer than the file's q.
  const QString three = write("three.csv", "t,lower,upper\n0,0.9,1.1\n2,1.9,2.1\n4,2.9,3.1\n");
  const Outcome data = run({QStringLiteral("--data"), three});
  ASSERT_EQ(data.status, kRenderOk) << data.err;
  EXPECT_GT(areaOf(jsonOf(QByteArray::fromStdString(data.out)), "feasible"), 0);
  const Outcome one = run({QStringLiteral("--data"), write("one.csv", "t,lower,upper\n0,0,1\n")});
  EXPECT_EQ(one.status, kRenderBadUsage);
  EXPECT_NE(one.err.find("outlier count 2 out of range for 1 measurement;"), std::string::npos)
      << one.err;
}

// A bad --prior for a problem of one's own says what such a problem takes,
// not the built-in model's p2 > 0 and 1e6; the built-in one keeps its line.
TEST_F(ProblemOption, BadPriorSaysWhatAProblemAccepts) {
  const QString data = write("two.csv", "t,lower,upper\n1,1,2\n2,1.5,2.5\n");
  const std::string problem =
      "; accepted: P1LO:P1HI,P2LO:P2HI with LO < HI and finite bounds, e.g. 0:1,0:1\n";
  const struct {
    const char* name;
    QStringList args;
    std::string line;
  } cases[] = {
      {"problem file",
       {QStringLiteral("--problem"), example("line.json"), QStringLiteral("--prior"),
        QStringLiteral("1:0,0:1")},
       "sivia-render: prior '1:0,0:1' has an empty side" + problem},
      {"model",
       {QStringLiteral("--model"), QStringLiteral("p1*t"), QStringLiteral("--prior"),
        QStringLiteral("0:1,x")},
       "sivia-render: prior '0:1,x' is malformed" + problem},
      {"data",
       {QStringLiteral("--data"), data, QStringLiteral("--prior"), QStringLiteral("0:1e999,0:1")},
       "sivia-render: prior '0:1e999,0:1' out of range" + problem},
      {"built-in",
       {QStringLiteral("--prior"), QStringLiteral("0:1,-1:1")},
       "sivia-render: prior '0:1,-1:1' reaches p2 <= 0, where the model divides by p2; "
       "accepted: P1LO:P1HI,P2LO:P2HI with LO < HI, P2LO > 0 and every bound within 1e6 (with "
       "--model or --data: any finite bounds with LO < HI), e.g. -2:8,0.01:3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = runRender(c.args + QStringList{QStringLiteral("--output"), path("p.png")});
    EXPECT_EQ(run.status, kRenderBadUsage);
    EXPECT_EQ(run.err, c.line);
  }
}

// --- the problem's name ----------------------------------------------------

// The file's name in the readable summary, the JSON summary, the box export
// and the figure's title; a model or measurements of the command line make
// another problem, which goes unnamed; the built-in run names none.
TEST_F(ProblemOption, NameTravelsToEveryDescriptionOfTheRun) {
  const QString named = write("named.json", R"({"name": "Two & a half <lines>",
    "model": "p1 + p2*t", "prior": {"p1": [-1, 3], "p2": [0, 1]},
    "measurements": [[1, 1, 2], [2, 1.5, 2.5]]})");
  const std::string name = "Two & a half <lines>";
  struct Described {
    std::string err;
    QJsonObject summary;
    QJsonObject boxes;
    QByteArray csv;
    QByteArray svg;
  };
  const auto describe = [&](QStringList args) {
    args << QStringLiteral("--resolution") << QStringLiteral("0.1");
    const Outcome run = runRender(args + QStringList{QStringLiteral("--summary"), path("s.json"),
                                                     QStringLiteral("--boxes"), path("b.json"),
                                                     QStringLiteral("--figure"),
                                                     QStringLiteral("--output"), path("f.svg")});
    EXPECT_EQ(run.status, kRenderOk) << run.err;
    const Outcome csv = runRender(args + QStringList{QStringLiteral("--boxes"), path("b.csv")});
    EXPECT_EQ(csv.status, kRenderOk) << csv.err;
    return Described{run.err, jsonOf(contents(path("s.json"))), jsonOf(contents(path("b.json"))),
                     contents(path("b.csv")), contents(path("f.svg"))};
  };
  const auto nameIn = [](const QJsonObject& json) {
    return parametersOf(json).value(QStringLiteral("problem"))[QStringLiteral("name")];
  };

  const Described file = describe({QStringLiteral("--problem"), named});
  EXPECT_NE(file.err.find("\nproblem: " + name + "\nmodel: y = p1 + p2*t, 2 measurements\n"),
            std::string::npos)
      << file.err;
  EXPECT_EQ(nameIn(file.summary).toString().toStdString(), name);
  EXPECT_EQ(nameIn(file.boxes).toString().toStdString(), name);
  // The figure's title, escaped as XML text, before the model.
  EXPECT_TRUE(file.svg.contains("Two &amp; a half &lt;lines&gt; \u00B7 y = p1 + p2*t \u00B7"))
      << file.svg.left(2000).toStdString();
  // The CSV export has no place for it: its header row comes first.
  EXPECT_TRUE(file.csv.startsWith("class,p1_inf,")) << file.csv.left(200).toStdString();

  for (const char* option : {"--model", "--data"}) {
    SCOPED_TRACE(option);
    const QString value = QLatin1StringView(option) == QLatin1StringView("--model")
                              ? QStringLiteral("p2*t + p1")
                              : write("two.csv", "t,lower,upper\n1,1,2\n2,1.5,2.5\n");
    const Described other =
        describe({QStringLiteral("--problem"), named, QString::fromLatin1(option), value});
    EXPECT_EQ(other.err.find("problem: "), std::string::npos) << other.err;
    EXPECT_TRUE(nameIn(other.summary).isUndefined());
    EXPECT_FALSE(other.svg.contains("Two &amp;"));
  }

  const Described builtIn = describe({QStringLiteral("--outliers"), QStringLiteral("2")});
  EXPECT_EQ(builtIn.err.find("problem: "), std::string::npos) << builtIn.err;
  EXPECT_TRUE(parametersOf(builtIn.summary).value(QStringLiteral("problem")).isUndefined());
}

// --- document.json is the built-in problem ----------------------------------

struct Outputs {
  QByteArray trace;
  QJsonObject summary;
  QByteArray boxes;
};

// document.json run to nearest draws, summarises and exports what the
// built-in run does, in both views.
TEST_F(ProblemOption, DocumentIsTheBuiltInRun) {
  const auto outputs = [&](QStringList args) {
    args << QStringLiteral("--trace") << path("trace.txt") << QStringLiteral("--summary")
         << path("summary.json") << QStringLiteral("--boxes") << path("boxes.csv");
    const Outcome run = runRender(args);
    EXPECT_EQ(run.status, kRenderOk) << run.err;
    return Outputs{contents(path("trace.txt")), timeless(jsonOf(contents(path("summary.json")))),
                   contents(path("boxes.csv"))};
  };
  const std::vector<QStringList> runs = {
      {QStringLiteral("--outliers"), QStringLiteral("2")},
      {QStringLiteral("--outliers"), QStringLiteral("4"), QStringLiteral("--rule"),
       QStringLiteral("at-most")},
      {QStringLiteral("--view"), QStringLiteral("data"), QStringLiteral("--outliers"),
       QStringLiteral("1"), QStringLiteral("--resolution"), QStringLiteral("0.05")},
  };
  for (const QStringList& run : runs) {
    SCOPED_TRACE(run.join(u' ').toStdString());
    const Outputs builtIn = outputs(run);
    const Outputs document =
        outputs(QStringList{QStringLiteral("--problem"), example("document.json"),
                            QStringLiteral("--rounding"), QStringLiteral("nearest")} +
                run);
    EXPECT_GT(builtIn.trace.size(), 0);
    EXPECT_TRUE(builtIn.trace == document.trace) << "the traces differ";
    EXPECT_EQ(builtIn.summary, document.summary);
    EXPECT_GT(builtIn.boxes.count('\n'), 1);
    EXPECT_TRUE(builtIn.boxes == document.boxes) << "the box exports differ";
  }
}

// The rows of a box export but its header, as a set: class and bounds.
std::set<std::string> boxRows(const QByteArray& csv) {
  std::set<std::string> rows;
  std::istringstream in(csv.toStdString());
  std::string row;
  std::getline(in, row);
  while (std::getline(in, row)) {
    rows.insert(row);
  }
  return rows;
}

// Rounded outward, document.json decides less than the built-in run, never
// otherwise: its enclosures hold those to nearest, so what it proves the
// built-in run proves too. How many boxes differ is reported.
TEST_F(ProblemOption, DocumentOutwardDecidesNoMoreThanTheBuiltInRun) {
  const auto run = [&](QStringList args, const char* boxes) {
    args << QStringLiteral("--outliers") << QStringLiteral("2") << QStringLiteral("--summary")
         << path("summary.json") << QStringLiteral("--boxes") << path(boxes);
    const Outcome outcome = runRender(args);
    EXPECT_EQ(outcome.status, kRenderOk) << outcome.err;
    return jsonOf(contents(path("summary.json")));
  };
  const QJsonObject nearest = run({}, "nearest.csv");
  const QJsonObject outward = run({QStringLiteral("--problem"), example("document.json"),
                                   QStringLiteral("--rounding"), QStringLiteral("outward")},
                                  "outward.csv");
  EXPECT_LE(areaOf(outward, "feasible"), areaOf(nearest, "feasible"));
  EXPECT_LE(areaOf(outward, "infeasible"), areaOf(nearest, "infeasible"));

  const std::set<std::string> a = boxRows(contents(path("nearest.csv")));
  const std::set<std::string> b = boxRows(contents(path("outward.csv")));
  std::size_t onlyNearest = 0;
  for (const std::string& row : a) {
    onlyNearest += b.count(row) == 0 ? 1 : 0;
  }
  std::size_t onlyOutward = 0;
  for (const std::string& row : b) {
    onlyOutward += a.count(row) == 0 ? 1 : 0;
  }
  std::printf(
      "document.json, q = 2, outward against the built-in run: %zu of %zu boxes only "
      "in the built-in run, %zu of %zu only outward\n",
      onlyNearest, a.size(), onlyOutward, b.size());
  RecordProperty("only_nearest", static_cast<int>(onlyNearest));
  RecordProperty("only_outward", static_cast<int>(onlyOutward));
  EXPECT_EQ(onlyNearest == 0, onlyOutward == 0);

  // Where the two arithmetics part, they part through the file too: the
  // crafted prior that rounding to nearest proves feasible is not proven
  // outward.
  const auto crafted = [&](const char* rounding) {
    const Outcome outcome =
        runRender({QStringLiteral("--problem"), example("document.json"), QStringLiteral("--prior"),
                   QStringLiteral("3.9999:4.0001,3.978990927900684:3.979090927900684"),
                   QStringLiteral("--resolution"), QStringLiteral("0.0001"),
                   QStringLiteral("--outliers"), QStringLiteral("4"), QStringLiteral("--rounding"),
                   QLatin1StringView(rounding), QStringLiteral("--summary"), QStringLiteral("-")});
    EXPECT_EQ(outcome.status, kRenderOk) << outcome.err;
    return jsonOf(QByteArray::fromStdString(outcome.out))[QStringLiteral("summary")]
        .toObject()[QStringLiteral("whole_prior")]
        .toBool();
  };
  EXPECT_TRUE(crafted("nearest"));
  EXPECT_FALSE(crafted("outward"));
}

}  // namespace
