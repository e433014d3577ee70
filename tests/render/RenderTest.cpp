/*
 * Checks the renderer by running it with a command line and then looking at its exit status, its
 * two output streams and the files it wrote. Tests call runRender within this process and get an
 * Outcome, or start the built binary through runBinary and get a Process when the environment, the
 * user or a system limit matters. The RenderTest fixture gives a test its own temporary folder,
 * and arguments() turns "@name" into a path in it. What a run gives is compared with a scenario
 * run directly, a second run, files kept with the tests, or pixels and areas worked out by hand.
 * Tables of rows drive the parameterised tests, and a row's name becomes part of the test's name.
 */
#include "render/Render.h"
#include "support/RenderRun.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "interval/Box.h"
#include "platform/Surface.h"
#include "platform/TraceCanvas.h"
#include "results/BoxExport.h"
#include "support/CommaLocale.h"
#include "support/OtherUser.h"
#include "support/PdfDate.h"
#include "support/Trace.h"

namespace {

// The view colours as a PNG reads back (QRgb, 0xAARRGGBB).
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kOlive = 0xFF808000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kSilver = 0xFFC0C0C0;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
// Shows wherever a run paints nothing, such as row 440 of the default 680 x 441 picture.
constexpr QRgb kFace = 0xFFF0F0F0;

using renderrun::FilePtr;
using renderrun::Outcome;
using renderrun::readStream;
using renderrun::runRender;

// The trace of the scenario run directly, the reference for the renderer.
std::string scenarioTrace(View view, int q, int width, int height) {
  std::string trace;
  TraceCanvas canvas(trace);
  OffscreenSurface surface(canvas, width, height);
  // Settings other than the view and q stay as requestFor leaves them, so this matches a command
  // line that gives the other knobs at their defaults or not at all.
  runView(surface, requestFor(view, q));
  // Flushed before the string is returned, so that text the canvas may still hold is part of the
  // result.
  canvas.flush();
  return trace;
}

// "" when equal, else the first line that differs: traces run to megabytes.
std::string firstDifference(const std::string& actual, const std::string& expected) {
  // Walks both texts in step: a and e are where the current line starts in each, and line counts
  // from 1 for the message.
  std::size_t line = 1;
  std::size_t a = 0;
  std::size_t e = 0;
  while (a < actual.size() || e < expected.size()) {
    // find gives npos on a last line without a newline; the minimum turns that into the end of the
    // text.
    const std::size_t aEnd = std::min(actual.find('\n', a), actual.size());
    const std::size_t eEnd = std::min(expected.find('\n', e), expected.size());
    const std::string got = a < actual.size() ? actual.substr(a, aEnd - a) : "<end>";
    const std::string want = e < expected.size() ? expected.substr(e, eEnd - e) : "<end>";
    if (got != want) {
      return "line " + std::to_string(line) + ": got '" + got + "', expected '" + want + "'";
    }
    // Steps over the newline. After a last line without one, a ends at size + 1, which the loop
    // condition and find both accept. So "a" and "a\n" count as equal: where a final newline
    // matters, compare the sizes too, as the box export test does.
    a = aEnd + 1;
    e = eEnd + 1;
    ++line;
  }
  return "";
}

// Upper case is applied before the prefix is added, so the x stays small: kOlive gives
// "0xFF808000".
std::string hex(QRgb colour) {
  return "0x" + QString::number(colour, 16).toUpper().toStdString();
}

// Reads each pixel once, so the counts add up to width times height. A colour that does not occur
// has no key, which is why tests can ask counts.count(colour) for its absence.
std::map<QRgb, long> colourCounts(const QImage& image) {
  std::map<QRgb, long> counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      ++counts[image.pixel(x, y)];
    }
  }
  return counts;
}

// Uses find because operator[] does not work on a const map; a colour that is absent counts 0.
long countOf(const std::map<QRgb, long>& counts, QRgb colour) {
  const auto found = counts.find(colour);
  return found != counts.end() ? found->second : 0;
}

// The map is ordered by colour value, so the text is stable: the 200 x 150 picture without
// outliers reads "0xFF0000FF x29452 0xFF808000 x548 ".
std::string describe(const std::map<QRgb, long>& counts) {
  std::string text;
  for (const auto& [colour, count] : counts) {
    text += hex(colour) + " x" + std::to_string(count) + " ";
  }
  return text;
}

// A file that cannot be opened gives a marker rather than no bytes, so a missing file differs from
// an empty one. Two missing files do compare equal, so check the status of the runs before
// comparing their outputs.
QByteArray fileContents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every entry below dir, so a leftover temporary file shows up.
QStringList listing(const QString& dir) {
  QStringList entries;
  // Hidden brings in dot files, and System brings in what is neither file nor folder, such as
  // device nodes and broken links.
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    entries << QDir(dir).relativeFilePath(it.next());
  }
  // The iterator promises no order; sorted, two listings of the same folder compare equal.
  entries.sort();
  return entries;
}

// GoogleTest builds a new fixture object for each test, so tests do not see each other's files.
// The folder and what is in it go away with dir_.
class RenderTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running; without a valid folder, path() would
  // have no folder to put names in.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }

  // An argument "@name" stands for the file name inside the test's folder.
  [[nodiscard]] QStringList arguments(const std::vector<const char*>& args) const {
    QStringList result;
    for (const char* arg : args) {
      const QString text = QString::fromUtf8(arg);
      // "@p.png" becomes the full path of p.png in the folder, and "@missing/p.png" a path below a
      // folder that need not exist. The @ counts at the start of a word alone, so
      // "--output=@p.png" would pass unchanged.
      result << (text.startsWith(u'@') ? path(text.mid(1)) : text);
    }
    return result;
  }

  // Writes to one fixed name, so a second call in a test replaces the first picture. The returned
  // image holds the decoded pixels and does not depend on the file. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value; callers assert the size, which a
  // null image fails.
  [[nodiscard]] QImage renderPng(QStringList args) const {
    const QString png = path(QStringLiteral("picture.png"));
    args << QStringLiteral("--output") << png;
    const Outcome run = runRender(args);
    EXPECT_EQ(run.status, kRenderOk) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    QImage image(png, "PNG");
    EXPECT_FALSE(image.isNull()) << "no PNG at " << png.toStdString();
    return image;
  }

  // The bounds are checked first, since QImage::pixel gives no meaningful colour outside the
  // picture. A failed ASSERT leaves this helper but not the test that called it. Colours are
  // compared as hex text to make the message readable.
  static void expectPixel(const QImage& image, int x, int y, QRgb expected, const char* what) {
    ASSERT_TRUE(image.valid(x, y)) << what << " at (" << x << ", " << y << ") is off the picture";
    EXPECT_EQ(hex(image.pixel(x, y)), hex(expected)) << what << " at (" << x << ", " << y << ")";
  }

  QTemporaryDir dir_;
};

// --- bad command lines ---------------------------------------------------

struct BadInputCase {
  // Becomes the end of the test's name, so it must be unique in its table and made of letters and
  // digits.
  const char* name;
  // Goes through arguments(). A row for an option without its value puts that option last, so that
  // no following word can be taken for the value.
  std::vector<const char*> args;
  std::vector<const char*> mentions;  // all must appear in the message
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace as the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const BadInputCase& row, std::ostream* os) {
  *os << row.name;
}

class BadInput : public RenderTest, public testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInput, OneLineOnStandardErrorAndStatus2) {
  const BadInputCase& row = GetParam();
  const Outcome run = runRender(arguments(row.args));
  EXPECT_EQ(run.status, kRenderBadUsage);
  EXPECT_EQ(run.out, "");
  // Must come before the newline check: on empty text find gives npos and size() - 1 wraps round
  // to the same value, so that check would pass.
  ASSERT_FALSE(run.err.empty());
  // rfind with position 0 looks at the start alone: a starts-with test.
  EXPECT_EQ(run.err.rfind("sivia-render: ", 0), 0u) << run.err;
  // The first newline must also be the last character, which rules out both a second line and a
  // missing line end.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not exactly one line: " << run.err;
  for (const char* mention : row.mentions) {
    EXPECT_NE(run.err.find(mention), std::string::npos)
        << "no \"" << mention << "\" in " << run.err;
  }
  // Many rows name an output too, so this also requires the command line to be judged before an
  // output file, or a temporary one beside it, is created.
  EXPECT_EQ(listing(dir_.path()), QStringList()) << "something was written";
}

// Rows sit on both sides of limits: 8193 is one past the largest side, 2147483648 is 2^31, and
// 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits. 18446744073709551616 is 2^64.
// The too-fine rows exceed 100000 resolutions along a side: 2000 / 0.01 = 200000, 30 / 0.0002 =
// 150000, 30.0003 / 0.0003 = 100001, and 1000 / 0.005 = 200000 with the default resolution.
const BadInputCase kBadInput[] = {
    {"UnknownLongOption", {"--colour", "red", "--output", "@p.png"}, {"'--colour'", "--view"}},
    {"UnknownShortOption", {"-x", "--output", "@p.png"}, {"'-x'", "--size"}},
    {"QtOptionWord", {"--output", "@p.png", "-style", "fusion"}, {"unknown option '-style'"}},
    {"ValueForAFlag", {"--help=yes"}, {"'--help'"}},
    {"MissingView", {"--output", "@p.png", "--view"}, {"'--view'", "parameters or data"}},
    {"MissingOutliers", {"--trace", "-", "--outliers"}, {"'--outliers'", "integer"}},
    {"MissingSize", {"--output", "@p.png", "--size"}, {"'--size'", "WxH", "1 to 8192"}},
    {"MissingOutput", {"--output"}, {"'--output'", "file name"}},
    {"MissingTrace", {"--trace"}, {"'--trace'", "standard output"}},
    {"ViewCapitalised", {"--view", "Data", "--trace", "-"}, {"'Data'", "parameters or data"}},
    {"ViewMisspelt",
     {"--view", "parameter", "--trace", "-"},
     {"'parameter'", "parameters or data"}},
    {"ViewEmpty", {"--view=", "--trace", "-"}, {"view ''", "parameters or data"}},
    {"OutliersFraction", {"--outliers", "2.5", "--trace", "-"}, {"'2.5'", "32-bit"}},
    {"OutliersWord", {"--outliers", "two", "--trace", "-"}, {"'two'", "32-bit"}},
    {"OutliersEmpty", {"--outliers=", "--trace", "-"}, {"''", "32-bit"}},
    {"OutliersHex", {"--outliers", "0x10", "--trace", "-"}, {"'0x10'", "32-bit"}},
    {"OutliersInnerSpace", {"--outliers", "1 2", "--trace", "-"}, {"'1 2'", "32-bit"}},
    {"OutliersAboveInt32", {"--outliers", "2147483648", "--trace", "-"}, {"'2147483648'"}},
    {"OutliersBelowInt32", {"--outliers", "-2147483649", "--trace", "-"}, {"'-2147483649'"}},
    {"SizeOneNumber", {"--size", "680", "--trace", "-"}, {"'680'", "WxH"}},
    {"SizeNoHeight", {"--size", "680x", "--trace", "-"}, {"'680x'", "WxH"}},
    {"SizeNoWidth", {"--size", "x441", "--trace", "-"}, {"'x441'", "WxH"}},
    {"SizeCapitalX", {"--size", "680X441", "--trace", "-"}, {"'680X441'", "WxH"}},
    {"SizeSpaced", {"--size", "680 x 441", "--trace", "-"}, {"'680 x 441'", "WxH"}},
    {"SizeSurroundingSpace", {"--size", " 680x441", "--trace", "-"}, {"' 680x441'", "WxH"}},
    {"SizeSigned", {"--size", "+680x441", "--trace", "-"}, {"'+680x441'", "WxH"}},
    {"SizeNegative", {"--size", "680x-441", "--trace", "-"}, {"'680x-441'", "WxH"}},
    {"SizeThreeSides", {"--size", "680x441x2", "--trace", "-"}, {"'680x441x2'", "WxH"}},
    {"SizeComma", {"--size", "680,441", "--trace", "-"}, {"'680,441'", "WxH"}},
    {"SizeEmpty", {"--size=", "--trace", "-"}, {"size ''", "WxH"}},
    {"SizeZeroWidth",
     {"--size", "0x441", "--trace", "-"},
     {"'0x441'", "out of range", "1 to 8192"}},
    {"SizeZeroHeight", {"--size", "680x0", "--trace", "-"}, {"'680x0'", "out of range"}},
    {"SizeTooWide", {"--size", "8193x441", "--trace", "-"}, {"'8193x441'", "out of range"}},
    {"SizeTooHigh", {"--size", "680x8193", "--trace", "-"}, {"'680x8193'", "out of range"}},
    {"SizeOverflowing", {"--size", "4294967297x1", "--trace", "-"}, {"'4294967297x1'", "range"}},
    {"NoOutputAtAll", {}, {"no output", "--output", "--trace"}},
    {"NoOutputAmongOptions", {"--view", "data", "--outliers", "2"}, {"no output"}},
    {"PositionalArgument", {"paving.png", "--output", "@p.png"}, {"'paving.png'"}},
    {"PositionalAfterDoubleDash", {"--output", "@p.png", "--", "--view"}, {"'--view'"}},
    {"RepeatedOption",
     {"--view", "data", "--view", "parameters", "--trace", "-"},
     {"'--view'", "more than once"}},
    {"PngToStandardOutput", {"--output", "-"}, {"'-'", "file name"}},
    {"EmptyPngName", {"--output="}, {"''", "file name"}},
    {"EmptyTraceName", {"--trace="}, {"''", "file name"}},
    {"SameFileForBoth", {"--output", "@same", "--trace", "@same"}, {"same'", "two different"}},
    {"PictureAsJpeg", {"--output", "@p.jpg"}, {"'", "p.jpg'", ".png, .svg, .pdf"}},
    {"PictureEndingInADot", {"--output", "@picture."}, {"picture.'", ".png, .svg, .pdf"}},
    {"PictureNamedOnlyAnExtension", {"--output", "@.svg.txt"}, {".svg.txt'", ".pdf"}},
    {"FigureWithoutPicture", {"--figure", "--trace", "-"}, {"--figure", "--output"}},
    {"MissingThreads", {"--output", "@p.png", "--threads"}, {"'--threads'", "1 to 256"}},
    {"ThreadsZero", {"--threads", "0", "--output", "@p.png"}, {"'0'", "1 to 256"}},
    {"ThreadsNegative", {"--threads", "-2", "--output", "@p.png"}, {"'-2'", "1 to 256"}},
    {"ThreadsTooMany", {"--threads", "257", "--output", "@p.png"}, {"'257'", "1 to 256"}},
    {"ThreadsWord", {"--threads", "four", "--output", "@p.png"}, {"'four'", "1 to 256"}},
    {"ThreadsFraction", {"--threads", "1.5", "--output", "@p.png"}, {"'1.5'", "1 to 256"}},
    // The knobs and the results.
    {"MissingResolution", {"--trace", "-", "--resolution"}, {"'--resolution'", "0.0001 to 10"}},
    {"ResolutionWord", {"--resolution", "fine", "--trace", "-"}, {"'fine'", "not a number"}},
    {"ResolutionEmpty", {"--resolution=", "--trace", "-"}, {"resolution ''", "0.0001 to 10"}},
    {"ResolutionSpaced", {"--resolution", " 0.1", "--trace", "-"}, {"' 0.1'", "not a number"}},
    {"ResolutionSigned", {"--resolution", "+0.1", "--trace", "-"}, {"'+0.1'", "not a number"}},
    {"ResolutionHex", {"--resolution", "0x1p-3", "--trace", "-"}, {"'0x1p-3'", "not a number"}},
    {"ResolutionNan", {"--resolution", "nan", "--trace", "-"}, {"'nan'", "0.0001 to 10"}},
    {"ResolutionInfinite", {"--resolution", "inf", "--trace", "-"}, {"'inf'", "0.0001 to 10"}},
    {"ResolutionZero", {"--resolution", "0", "--trace", "-"}, {"'0'", "out of range"}},
    {"ResolutionNegative", {"--resolution", "-0.1", "--trace", "-"}, {"'-0.1'", "out of range"}},
    {"ResolutionTooFine", {"--resolution", "0.00009", "--trace", "-"}, {"'0.00009'", "range"}},
    {"ResolutionTooCoarse", {"--resolution", "10.5", "--trace", "-"}, {"'10.5'", "out of range"}},
    {"ResolutionBeyondTheDoubles",
     {"--resolution", "1e400", "--trace", "-"},
     {"'1e400' out of range", "0.0001 to 10"}},
    {"ResolutionBelowTheDoubles", {"--resolution", "1e-400", "--trace", "-"}, {"out of range"}},
    {"MissingPrior", {"--trace", "-", "--prior"}, {"'--prior'", "P1LO:P1HI,P2LO:P2HI"}},
    {"PriorOneSide", {"--prior", "-2:8", "--trace", "-"}, {"'-2:8'", "malformed"}},
    {"PriorThreeSides", {"--prior", "0:1,1:2,2:3", "--trace", "-"}, {"'0:1,1:2,2:3'"}},
    {"PriorOneBound", {"--prior", "-2,0.01:3", "--trace", "-"}, {"'-2,0.01:3'", "malformed"}},
    {"PriorWord", {"--prior", "a:b,c:d", "--trace", "-"}, {"'a:b,c:d'", "malformed"}},
    {"PriorSpaced", {"--prior", "-2:8, 0.01:3", "--trace", "-"}, {"'-2:8, 0.01:3'"}},
    {"PriorReversed", {"--prior", "8:-2,0.01:3", "--trace", "-"}, {"empty side", "LO < HI"}},
    {"PriorFlat", {"--prior", "1:1,0.01:3", "--trace", "-"}, {"'1:1,0.01:3'", "empty side"}},
    {"PriorP2Zero", {"--prior", "-2:8,0:3", "--trace", "-"}, {"'-2:8,0:3'", "p2 <= 0"}},
    {"PriorP2Negative", {"--prior", "-2:8,-1:3", "--trace", "-"}, {"p2 <= 0", "P2LO > 0"}},
    {"PriorHuge", {"--prior", "-2e7:8,0.01:3", "--trace", "-"}, {"out of range", "1e6"}},
    {"PriorBeyondTheDoubles", {"--prior", "-2:1e400,0.01:3", "--trace", "-"}, {"out of range"}},
    {"PriorEmpty", {"--prior=", "--trace", "-"}, {"prior ''", "malformed"}},
    {"ResolutionTooFineForThePrior",
     {"--prior", "-1000:1000,0.01:3", "--resolution", "0.01", "--summary", "-"},
     {"resolution 0.01 too fine", "100000"}},
    {"TooFineResolutionPrintedPlainly",
     {"--prior", "0:30,1:2", "--resolution", "0.0002", "--summary", "-"},
     {"resolution 0.0002 too fine"}},
    {"OneStepBeyondTheLimit",
     {"--prior", "0:30.0003,1:2", "--resolution", "0.0003", "--summary", "-"},
     {"resolution 0.0003 too fine"}},
    {"DefaultResolutionTooFineForAWidePrior",
     {"--prior", "0:1000,0.5:1", "--summary", "-"},
     {"resolution 0.005 too fine"}},
    {"MissingRule", {"--trace", "-", "--rule"}, {"'--rule'", "exactly or at-most"}},
    {"RuleMisspelt", {"--rule", "atmost", "--trace", "-"}, {"'atmost'", "exactly or at-most"}},
    {"RuleCapitalised", {"--rule", "Exactly", "--trace", "-"}, {"'Exactly'", "at-most"}},
    {"MissingRounding", {"--trace", "-", "--rounding"}, {"'--rounding'", "nearest or outward"}},
    {"RoundingMisspelt",
     {"--rounding", "outwards", "--trace", "-"},
     {"'outwards'", "nearest or outward"}},
    {"RoundingEmpty", {"--rounding=", "--trace", "-"}, {"rounding ''", "nearest or outward"}},
    {"MissingSummary", {"--summary"}, {"'--summary'", "standard output"}},
    {"EmptySummaryName", {"--summary="}, {"''", "file name"}},
    {"MissingBoxes", {"--boxes"}, {"'--boxes'", ".csv or .json"}},
    {"BoxesText", {"--boxes", "@boxes.txt"}, {"boxes.txt'", ".csv nor .json"}},
    {"BoxesNoExtension", {"--boxes", "@boxes"}, {"boxes'", ".csv or .json"}},
    {"BoxesToStandardOutput", {"--boxes", "-"}, {"'-'", ".csv or .json"}},
    {"ValueForCertify", {"--certify=yes", "--summary", "-"}, {"'--certify'"}},
    {"CertifyAlone", {"--certify"}, {"no output", "--summary"}},
    {"TraceAndSummaryOnStandardOutput",
     {"--trace", "-", "--summary", "-"},
     {"--trace -", "--summary -", "same file"}},
    {"SameFileForSummaryAndBoxes",
     {"--summary", "@same.json", "--boxes", "@same.json"},
     {"--summary '", "--boxes '", "same file"}},
    {"SameFileForPictureAndBoxes",
     {"--output", "@same.csv", "--boxes", "@same.csv"},
     {"--output '", "--boxes '", "same file"}},
    {"StopAfterNegative", {"--stop-after", "-1", "--trace", "-"}, {"'-1'", "whole number"}},
    {"StopAfterSigned", {"--stop-after", "+3", "--trace", "-"}, {"'+3'", "whole number"}},
    {"StopAfterFraction", {"--stop-after", "1.5", "--trace", "-"}, {"'1.5'", "whole number"}},
    {"StopAfterWord", {"--stop-after", "ten", "--trace", "-"}, {"'ten'", "whole number"}},
    {"StopAfterEmpty", {"--stop-after=", "--trace", "-"}, {"''", "whole number"}},
    {"StopAfterTooLarge",
     {"--stop-after", "18446744073709551616", "--trace", "-"},
     {"'18446744073709551616'", "whole number"}},
    {"MissingStopAfter", {"--trace", "-", "--stop-after"}, {"'--stop-after'", "whole number"}},
};

// The table has to be defined above this line. The lambda replaces the default numeric suffix,
// giving names such as CommandLine/BadInput.OneLineOnStandardErrorAndStatus2/ViewEmpty, by which a
// single row can be run.
INSTANTIATE_TEST_SUITE_P(CommandLine, BadInput, testing::ValuesIn(kBadInput),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what the options select ---------------------------------------------

struct ScenarioCase {
  const char* name;
  std::vector<const char*> args;  // --trace - is added
  // This and the three fields below are what the options must come to; they feed scenarioTrace,
  // not the command line.
  View view;
  // The value after parsing: " 3 " must give 3 and "+2" must give 2, and a row without --outliers
  // expects 0.
  int q;
  int width;
  int height;
};

void PrintTo(const ScenarioCase& row, std::ostream* os) {
  *os << row.name;
}

class Scenario : public RenderTest, public testing::WithParamInterface<ScenarioCase> {};

TEST_P(Scenario, TraceIsTheScenarioRunOnTheRequestedSize) {
  const ScenarioCase& row = GetParam();
  const Outcome run =
      runRender(arguments(row.args) << QStringLiteral("--trace") << QStringLiteral("-"));
  ASSERT_EQ(run.status, kRenderOk) << run.err;
  EXPECT_EQ(run.err, "");
  // Asked for separately, because two empty traces would agree.
  EXPECT_FALSE(run.out.empty());
  EXPECT_EQ(firstDifference(run.out, scenarioTrace(row.view, row.q, row.width, row.height)), "");
}

// What a row leaves out must default to the parameters view, 0 outliers and 680 x 441. 321x123 has
// unlike sides, so swapping width and height would show, and "0090x060" must be read as decimal:
// 060 taken as octal would be 48. Outlier counts such as -1, 7 and 2147483647 are accepted and
// passed on as they are; what kBadInput refuses is a value that does not fit 32 bits.
const ScenarioCase kScenarios[] = {
    {"Defaults", {}, View::Parameters, 0, 680, 441},
    {"DataView", {"--view", "data"}, View::Data, 0, 680, 441},
    {"ExplicitParameters",
     {"--view", "parameters", "--outliers", "1"},
     View::Parameters,
     1,
     680,
     441},
    {"WidthBeforeHeight", {"--size", "321x123", "--outliers", "2"}, View::Parameters, 2, 321, 123},
    {"NegativeOutliers", {"--outliers", "-1", "--size", "120x80"}, View::Parameters, -1, 120, 80},
    {"MoreOutliersThanData", {"--outliers", "7", "--view", "data"}, View::Data, 7, 680, 441},
    {"AllOutliersData", {"--outliers=6", "--view=data"}, View::Data, 6, 680, 441},
    {"PaddedOutliers", {"--outliers", " 3 ", "--size", "200x100"}, View::Parameters, 3, 200, 100},
    {"SignedOutliers", {"--outliers", "+2", "--size", "90x60"}, View::Parameters, 2, 90, 60},
    {"LargestOutliers", {"--outliers", "2147483647"}, View::Parameters, 2147483647, 680, 441},
    {"LeadingZeros", {"--size", "0090x060"}, View::Parameters, 0, 90, 60},
    {"SmallestSize", {"--size", "1x1", "--view", "data"}, View::Data, 0, 1, 1},
    {"LargestSize", {"--size", "8192x8192"}, View::Parameters, 0, 8192, 8192},
    {"TallSize", {"--size", "1x8192", "--outliers", "6"}, View::Parameters, 6, 1, 8192},
    // The knobs at their defaults change nothing.
    {"DefaultKnobs",
     {"--outliers", "2", "--resolution", "0.005", "--prior", "-2:8,0.01:3", "--rule", "exactly"},
     View::Parameters,
     2,
     680,
     441},
    {"DefaultKnobsData",
     {"--view", "data", "--outliers", "3", "--resolution=5e-3", "--prior=-2.0:8.0,0.010:3"},
     View::Data,
     3,
     680,
     441},
};

INSTANTIATE_TEST_SUITE_P(Options, Scenario, testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the picture -----------------------------------------------------------

TEST_F(RenderTest, PngHasTheRequestedSize) {
  // Two of the sizes have unlike sides, one wide and one tall, so a swap of the two would fail;
  // 1x1 is the smallest size allowed.
  for (const auto& [size, width, height] :
       {std::tuple{"321x123", 321, 123}, std::tuple{"1x1", 1, 1}, std::tuple{"7x300", 7, 300}}) {
    SCOPED_TRACE(size);
    const QImage image = renderPng({QStringLiteral("--size"), QString::fromLatin1(size)});
    EXPECT_EQ(image.width(), width);
    EXPECT_EQ(image.height(), height);
  }
}

TEST_F(RenderTest, ParametersWithoutOutliersIsTheBluePriorOutlinedInOlive) {
  // 200 x 150: the prior maps to Rectangle(0, 150, 201, 0), so its olive ring
  // shows on the top and bottom rows and the left column; the right side of
  // the ring falls on column 200, off the picture.
  const QImage image = renderPng({QStringLiteral("--size"), QStringLiteral("200x150")});
  ASSERT_EQ(image.size(), QSize(200, 150));
  // (1, 1) and (198, 148) lie directly inside the olive ring, so a ring two pixels thick or an
  // inset fill would fail here before the counts below do.
  expectPixel(image, 100, 75, kBlue, "centre");
  expectPixel(image, 1, 1, kBlue, "inside the top-left corner");
  expectPixel(image, 198, 148, kBlue, "inside the bottom-right corner");
  expectPixel(image, 199, 75, kBlue, "right column");
  expectPixel(image, 0, 75, kOlive, "left column");
  expectPixel(image, 100, 0, kOlive, "top row");
  expectPixel(image, 100, 149, kOlive, "bottom row");
  const std::map<QRgb, long> counts = colourCounts(image);
  // The ring is the 200 pixels of the top row, the 200 of the bottom row and the left column's
  // rows 1 to 148, together 548. The blue below is columns 1 to 199 by rows 1 to 148, which is
  // 29452. The two add up to 30000 = 200 x 150, so no third colour can be present.
  EXPECT_EQ(countOf(counts, kOlive), 200 + 200 + 148) << describe(counts);
  EXPECT_EQ(countOf(counts, kBlue), 199L * 148L) << describe(counts);
}

TEST_F(RenderTest, FaceColourShowsWhereThePriorMissesTheClientArea) {
  // 680 x 441: the prior's bottom edge maps to row 440.99999 and truncates to
  // 440, so the last row keeps the background the window shows before a run.
  const QImage image = renderPng({});
  ASSERT_EQ(image.size(), QSize(680, 441));
  // First, middle and last column: the uncovered row must run the whole width.
  for (const int x : {0, 340, 679}) {
    expectPixel(image, x, 440, kFace, "last row");
  }
  // A rectangle's bottom edge is exclusive, so an edge at 440 puts the outline on row 439.
  expectPixel(image, 340, 439, kOlive, "bottom of the prior's outline");
  expectPixel(image, 340, 220, kBlue, "centre");
}

TEST_F(RenderTest, ParametersWithTwoOutliersShowsThePaving) {
  const QImage image = renderPng({QStringLiteral("--outliers"), QStringLiteral("2")});
  ASSERT_EQ(image.size(), QSize(680, 441));
  const std::map<QRgb, long> counts = colourCounts(image);
  // A paving of two outliers must have boxes of all three kinds: grey for feasible, silver for
  // infeasible and white for undecided.
  EXPECT_GT(countOf(counts, kGrey), 0) << "no feasible box: " << describe(counts);
  EXPECT_GT(countOf(counts, kSilver), 0) << "no infeasible box: " << describe(counts);
  EXPECT_GT(countOf(counts, kWhite), 0) << "no undecided box: " << describe(counts);
  // The prior is undecided as a whole, so it is never painted red or blue.
  EXPECT_EQ(counts.count(kBlue) + counts.count(kRed), 0u) << describe(counts);
}

TEST_F(RenderTest, DataWithoutOutliersShowsMeasurementsAndAxes) {
  // 900 x 600 over [-1, 8] x [-2, 4]: column = 100 t + 100, row = 400 - 100 y.
  const QImage image = renderPng({QStringLiteral("--view"), QStringLiteral("data"),
                                  QStringLiteral("--size"), QStringLiteral("900x600")});
  ASSERT_EQ(image.size(), QSize(900, 600));
  // Column 500 is t = 4 and row 385 is y = 0.15, in the middle of [0.1, 0.2], which by itself
  // covers rows 380 to 390. Row 379 is y = 0.21, inside only once the bar is widened to 0.22, and
  // row 370 is y = 0.3, clear of it.
  expectPixel(image, 500, 385, kBlack, "measurement 4 [0.1, 0.2] at t = 4");
  expectPixel(image, 500, 379, kBlack, "measurement 4 widened by 0.02");
  expectPixel(image, 500, 370, kWhite, "above measurement 4");
  // Row 300 is y = 1, inside [0.3, 2].
  expectPixel(image, 300, 300, kBlack, "measurement 2 [0.3, 2] at t = 2");
  // Row 450 is y = -0.5, inside [-1, 0.1]: a bar that reaches below the time axis.
  expectPixel(image, 700, 450, kBlack, "measurement 6 [-1, 0.1] at t = 6");
  // Column 350 is t = 2.5, so a bar drawn too wide would show here.
  expectPixel(image, 350, 300, kWhite, "between measurements 2 and 3");
  // Row 400 is y = 0. Columns 50 and 850 are t = -0.5 and t = 7.5, away from the measurements
  // checked above, so the black found there is the axis. The value axis below is column 100, t =
  // 0, looked at near both ends.
  expectPixel(image, 50, 400, kBlack, "time axis");
  expectPixel(image, 850, 400, kBlack, "time axis");
  expectPixel(image, 100, 50, kBlack, "value axis");
  expectPixel(image, 100, 550, kBlack, "value axis");
  expectPixel(image, 700, 100, kWhite, "background");
  const std::map<QRgb, long> counts = colourCounts(image);
  EXPECT_EQ(counts.count(kGrey), 0u) << "a curve with no feasible box: " << describe(counts);
}

// The data view's curves go through the engine on the picture alone, and
// one call at a time when a trace is taken too: every thread count gives
// the same file as the latter.
TEST_F(RenderTest, EveryThreadCountWritesThePictureOfOneCallAtATime) {
  const QStringList run = {QStringLiteral("--view"),     QStringLiteral("data"),
                           QStringLiteral("--outliers"), QStringLiteral("3"),
                           QStringLiteral("--size"),     QStringLiteral("240x160")};
  const QString perCall = path(QStringLiteral("per-call.png"));
  // Taking a trace along with the picture is what makes this reference run go one call at a time.
  ASSERT_EQ(
      runRender(QStringList(run) << QStringLiteral("--output") << perCall
                                 << QStringLiteral("--trace") << path(QStringLiteral("run.trace")))
          .status,
      kRenderOk);
  const QByteArray expected = fileContents(perCall);
  // nullptr stands for leaving --threads out. The list type is spelled out because the compiler
  // cannot deduce one from string literals mixed with nullptr.
  for (const char* threads : std::initializer_list<const char*>{"1", "2", "7", nullptr}) {
    SCOPED_TRACE(threads != nullptr ? threads : "default");
    const QString png = path(QStringLiteral("threads.png"));
    QStringList args = QStringList(run) << QStringLiteral("--output") << png;
    if (threads != nullptr) {
      args << QStringLiteral("--threads") << QString::fromLatin1(threads);
    }
    const Outcome outcome = runRender(args);
    // Must stop the test: threads.png is reused for each count, so after a failed run the
    // previous, correct picture could still be there and pass the comparison.
    ASSERT_EQ(outcome.status, kRenderOk) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // Compared as a bool, so that a failure does not print the bytes of two PNG files.
    EXPECT_TRUE(fileContents(png) == expected) << "the PNG differs";
  }
}

// --- where the trace goes ---------------------------------------------------

TEST_F(RenderTest, TraceOnStandardOutputEqualsTraceFile) {
  const QStringList run = {QStringLiteral("--outliers"), QStringLiteral("1"),
                           QStringLiteral("--size"), QStringLiteral("160x100")};
  const Outcome toStdout =
      runRender(QStringList(run) << QStringLiteral("--trace") << QStringLiteral("-"));
  ASSERT_EQ(toStdout.status, kRenderOk) << toStdout.err;
  const QString file = path(QStringLiteral("run.trace"));
  const Outcome toFile = runRender(QStringList(run) << QStringLiteral("--trace") << file);
  ASSERT_EQ(toFile.status, kRenderOk) << toFile.err;
  EXPECT_EQ(toFile.out, "") << "success must print nothing";
  EXPECT_EQ(toFile.err, "");
  // An empty trace in both places would otherwise count as agreement.
  ASSERT_FALSE(toStdout.out.empty());
  EXPECT_EQ(firstDifference(fileContents(file).toStdString(), toStdout.out), "");
}

TEST_F(RenderTest, BothOutputsMatchEachOutputAlone) {
  const QStringList run = {QStringLiteral("--outliers"), QStringLiteral("3"),
                           QStringLiteral("--size"), QStringLiteral("240x160")};
  const QString bothPng = path(QStringLiteral("both.png"));
  const QString bothTrace = path(QStringLiteral("both.trace"));
  const Outcome both = runRender(QStringList(run) << QStringLiteral("--output") << bothPng
                                                  << QStringLiteral("--trace") << bothTrace);
  ASSERT_EQ(both.status, kRenderOk) << both.err;
  EXPECT_EQ(both.out, "");

  const QString aloneTrace = path(QStringLiteral("alone.trace"));
  ASSERT_EQ(runRender(QStringList(run) << QStringLiteral("--trace") << aloneTrace).status,
            kRenderOk);
  // Checked in both directions: here the picture must not change the trace, and below the trace
  // must not change the picture.
  EXPECT_EQ(firstDifference(fileContents(bothTrace).toStdString(),
                            fileContents(aloneTrace).toStdString()),
            "");

  const QString alonePng = path(QStringLiteral("alone.png"));
  ASSERT_EQ(runRender(QStringList(run) << QStringLiteral("--output") << alonePng).status,
            kRenderOk);
  const QImage fromBoth(bothPng, "PNG");
  const QImage fromAlone(alonePng, "PNG");
  // Two null images compare equal, so at least one must be known to have loaded.
  ASSERT_FALSE(fromBoth.isNull());
  EXPECT_TRUE(fromBoth == fromAlone) << "the picture changes when a trace is taken too";
}

// --- failed writes ----------------------------------------------------------

struct WriteFailureCase {
  const char* name;
  std::vector<const char*> args;
  // Turned into a full path by arguments(), like the words in args, so that the message is checked
  // for the path the renderer was given.
  const char* failing;  // the path the message must name, "@..." as in args
};

void PrintTo(const WriteFailureCase& row, std::ostream* os) {
  *os << row.name;
}

// Every row starts from an existing old.png, old.trace and an empty folder.
class WriteFailure : public RenderTest, public testing::WithParamInterface<WriteFailureCase> {
 protected:
  void SetUp() override {
    // The base checks the folder before files are put into it.
    RenderTest::SetUp();
    writeFile(QStringLiteral("old.png"), "an older picture");
    writeFile(QStringLiteral("old.trace"), "an older trace\n");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    // Taken last, once the old files and the folder exist; an entry added later would look like
    // something the run left behind.
    before_ = listing(dir_.path());
  }

  void writeFile(const QString& name, const QByteArray& contents) const {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes may still be buffered here; they reach the disk when file is destroyed at the end
    // of the function, before a run starts.
    ASSERT_EQ(file.write(contents), contents.size());
  }

  // The contents show an old file that was overwritten; the listing shows one that was removed or
  // a temporary file left beside it. Both are needed.
  void expectNothingChanged() const {
    EXPECT_EQ(fileContents(path(QStringLiteral("old.png"))), QByteArray("an older picture"));
    EXPECT_EQ(fileContents(path(QStringLiteral("old.trace"))), QByteArray("an older trace\n"));
    EXPECT_EQ(listing(dir_.path()), before_) << "a file was left behind or removed";
  }

  QStringList before_;
};

TEST_P(WriteFailure, NamesThePathExitsWith1AndChangesNothing) {
  const WriteFailureCase& row = GetParam();
  const Outcome run = runRender(arguments(row.args));
  EXPECT_EQ(run.status, kRenderWriteFailed) << run.err;
  EXPECT_EQ(run.out, "");
  // The initialiser list makes a one-word argument list, and first() takes the expanded path back
  // out.
  const std::string failing = arguments({row.failing}).first().toStdString();
  // The closing quote, colon and space tie the path to the reason that follows, so a message that
  // merely mentions the path elsewhere does not pass.
  EXPECT_NE(run.err.find("'" + failing + "': "), std::string::npos)
      << "the message does not name " << failing << ": " << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not exactly one line: " << run.err;
  expectNothingChanged();
}

// Several rows pair a target that fails with one that would succeed, in both orders and for
// different kinds of output. With expectNothingChanged this demands that no old file is replaced
// until the other outputs are known to be written: in TraceFailsPngKept, old.png must survive
// though its own picture could have been saved.
const WriteFailureCase kWriteFailures[] = {
    {"PngIntoMissingFolder", {"--output", "@missing/p.png"}, "@missing/p.png"},
    {"PngOntoFolder", {"--output", "@folder"}, "@folder"},
    {"TraceIntoMissingFolder", {"--trace", "@missing/t.trace"}, "@missing/t.trace"},
    {"TraceOntoFolder", {"--trace", "@folder", "--view", "data"}, "@folder"},
    {"TraceFailsPngKept", {"--output", "@old.png", "--trace", "@folder"}, "@folder"},
    {"PngFailsTraceKept",
     {"--output", "@missing/p.png", "--trace", "@old.trace"},
     "@missing/p.png"},
    {"PngOntoFolderTraceKept", {"--trace", "@old.trace", "--output", "@folder"}, "@folder"},
    {"SummaryIntoMissingFolder", {"--summary", "@missing/s.json"}, "@missing/s.json"},
    {"SummaryOntoFolderPngKept", {"--output", "@old.png", "--summary", "@folder"}, "@folder"},
    {"BoxesIntoMissingFolderTraceKept",
     {"--trace", "@old.trace", "--boxes", "@missing/b.csv", "--certify"},
     "@missing/b.csv"},
    // A failed write outranks an unconfirmed verdict.
    {"UnconfirmedRunFailingToWrite",
     {"--prior", "3.9999:4.0001,3.978990927900684:3.979090927900684", "--resolution", "0.0001",
      "--outliers", "4", "--certify", "--trace", "@old.trace", "--boxes", "@missing/b.csv"},
     "@missing/b.csv"},
};

INSTANTIATE_TEST_SUITE_P(Targets, WriteFailure, testing::ValuesIn(kWriteFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteFailure, FullStandardOutputKeepsTheOldPicture) {
  // /dev/full opens normally and refuses the bytes when they are flushed. So the failure is seen
  // in time only if standard output is flushed before the new picture replaces old.png.
  const FilePtr full(std::fopen("/dev/full", "w"));
  if (!full) {
    GTEST_SKIP() << "no /dev/full";
  }
  const Outcome run = runRender({QStringLiteral("--trace"), QStringLiteral("-"),
                                 QStringLiteral("--output"), path(QStringLiteral("old.png"))},
                                full.get());
  EXPECT_EQ(run.status, kRenderWriteFailed);
  // The message must say this in words, because "-" is no path that a user could look at.
  EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
  expectNothingChanged();
}

struct Process {
  // Stays -1 when the program could not be started or did not exit by itself, which no expected
  // status equals; runBinary then puts the reason in err.
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// How the binary starts: through a wrapper (prlimit), and as another user
// when a copy is given: that copy, through setpriv, in the copy's folder.
struct Launch {
  QStringList wrapper;
  // Not owned: the copy must outlive the call to runBinary, which reads its program and folder.
  const otheruser::Reachable* copy = nullptr;
  // Read only when copy is set, so its default has no effect on a plain run.
  uid_t user = otheruser::kNobody;
};

// Declared here because tests above the definition use it; default arguments belong to this first
// declaration and must not be repeated below.
Process runBinary(const QStringList& args, const QProcessEnvironment& extra = QProcessEnvironment(),
                  const QStringList& unset = {}, const Launch& launch = {});

// Root writes into read-only folders: as root, the run is nobody's, in a
// folder nobody can reach.
TEST_F(WriteFailure, ReadOnlyFolderKeepsTheOldPicture) {
  const bool root = ::geteuid() == 0;
  // Declared at test scope because the binary is run from this folder near the end and the kept
  // file is read after that.
  std::optional<otheruser::Reachable> copy;
  QString folder = path(QStringLiteral("folder"));
  if (root) {
    copy.emplace(SIVIA_RENDER_BINARY);
    // An empty text means that the user can reach the copy; otherwise it is the reason, and the
    // test is skipped rather than failed.
    if (const std::string why = copy->unreachableBy(otheruser::kNobody); !why.empty()) {
      GTEST_SKIP() << why;
    }
    folder = QString::fromStdString(copy->folder()) + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkdir(folder));
  }
  {
    // The inner scope closes the file, so "kept" is on disk before the owner and the permissions
    // change.
    QFile kept(folder + QStringLiteral("/kept.png"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
  }
  if (root) {
    // The folder's mode below grants rights to its owner alone, so nobody has to own it to be able
    // to enter it at all.
    for (const QString& name : {folder, folder + QStringLiteral("/kept.png")}) {
      ASSERT_EQ(
          ::chown(QFile::encodeName(name).constData(), otheruser::kNobody, otheruser::kNobody), 0);
    }
  }
  // Read and enter, but not write. kept.png itself stays writable to its owner, so the expected
  // failure comes from not being able to create or rename a file in the folder.
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  const QStringList args = {QStringLiteral("--output"), folder + QStringLiteral("/kept.png")};
  int status = -1;
  std::string err;
  if (root) {
    // Leaves the user at the default, nobody, the same user that was given the folder.
    const Process run = runBinary(args, {}, {}, {{}, &*copy});
    status = run.status;
    err = run.err.toStdString();
  } else {
    const Outcome run = runRender(args);
    status = run.status;
    err = run.err;
  }
  // Put back before the checks: an owner without write permission could not empty the folder when
  // the test's temporary folder is removed.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(status, kRenderWriteFailed) << err;
  EXPECT_NE(err.find("kept.png"), std::string::npos) << err;
  EXPECT_NE(err.find(std::strerror(EACCES)), std::string::npos) << err;
  // The old file must be whole as well as reported on: a truncated kept.png would fail here.
  EXPECT_EQ(fileContents(folder + QStringLiteral("/kept.png")), QByteArray("kept"));
}

// --- the results -----------------------------------------------------------

QJsonObject readJson(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  // Records a failure and carries on; broken JSON then gives an empty object, whose lookups give
  // 0, "" or false instead of crashing the test.
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  // A newline at the end gives no extra empty line: "a\nb\n" is two lines. Tests rely on this when
  // they count lines.
  for (std::string line; std::getline(in, line);) {
    result.push_back(line);
  }
  return result;
}

// A run that only summarises draws nothing and writes one file: the JSON
// with the run's parameters; the readable form goes to standard error.
TEST_F(RenderTest, SummaryAloneWritesOnlyTheSummary) {
  const Outcome run = runRender(arguments({"--outliers", "2", "--summary", "@s.json"}));
  ASSERT_EQ(run.status, kRenderOk) << run.err;
  EXPECT_EQ(run.out, "");
  // An exact listing, so no picture, trace or temporary file may be there.
  EXPECT_EQ(listing(dir_.path()), QStringList{QStringLiteral("s.json")});
  const QJsonObject json = readJson(fileContents(path(QStringLiteral("s.json"))));
  const QJsonObject parameters = json[QStringLiteral("parameters")].toObject();
  EXPECT_EQ(parameters[QStringLiteral("outliers")].toInt(), 2);
  EXPECT_EQ(parameters[QStringLiteral("view")].toString(), QStringLiteral("parameters"));
  EXPECT_EQ(parameters[QStringLiteral("rule")].toString(), QStringLiteral("exactly"));
  EXPECT_EQ(parameters[QStringLiteral("resolution")].toDouble(), 0.005);
  const QJsonObject summary = json[QStringLiteral("summary")].toObject();
  const QJsonObject areas = summary[QStringLiteral("areas")].toObject();
  const double sum = areas[QStringLiteral("feasible")].toDouble() +
                     areas[QStringLiteral("infeasible")].toDouble() +
                     areas[QStringLiteral("boundary")].toDouble();
  // The default prior is 10 wide and 2.99 high, so its area is 29.9; the tolerance is one part in
  // 10^12 of that, room for the rounding of the sums.
  EXPECT_NEAR(sum, summary[QStringLiteral("prior_area")].toDouble(), 1e-12 * 29.9);
  // This agrees with halving each side until it is at most 0.005: 10 / 2^11 = 0.0049 and 2.99 /
  // 2^10 = 0.0029, so 11 + 10 = 21 halvings.
  EXPECT_EQ(summary[QStringLiteral("depth")].toInt(), 21);
  EXPECT_FALSE(json.contains(QStringLiteral("certification")));
  EXPECT_NE(run.err.find("q = 2 (exactly), resolution 0.005"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" <= area <= "), std::string::npos) << run.err;
}

// The crafted prior that rounding to nearest proves feasible, although a
// point in it is not: outward rounding proves no such thing, and says which
// arithmetic it used in both summaries (to nearest goes without saying).
TEST_F(RenderTest, OutwardRoundingDoesNotProveTheCraftedPrior) {
  // With "--summary -" the JSON is on standard output and the readable text on standard error, so
  // the two are checked apart in run.out and run.err.
  const std::vector<const char*> crafted = {
      "--prior",      "3.9999:4.0001,3.978990927900684:3.979090927900684",
      "--resolution", "0.0001",
      "--outliers",   "4",
      "--summary",    "-"};
  const Outcome nearest = runRender(arguments(crafted));
  // The verdict is not questioned without --certify, so the status is success here; the same prior
  // run with --certify exits with kRenderUnconfirmed further down.
  ASSERT_EQ(nearest.status, kRenderOk) << nearest.err;
  EXPECT_NE(nearest.err.find("the whole prior is feasible"), std::string::npos) << nearest.err;
  EXPECT_FALSE(readJson(QByteArray::fromStdString(nearest.out))[QStringLiteral("parameters")]
                   .toObject()
                   .contains(QStringLiteral("rounding")));

  std::vector<const char*> outward = crafted;
  // Appended to a copy, so the two runs differ in the rounding alone.
  outward.insert(outward.end(), {"--rounding", "outward"});
  const Outcome rounded = runRender(arguments(outward));
  ASSERT_EQ(rounded.status, kRenderOk) << rounded.err;
  EXPECT_EQ(rounded.err.find("the whole prior is feasible"), std::string::npos) << rounded.err;
  EXPECT_NE(rounded.err.find("resolution 0.0001, rounded outward, prior"), std::string::npos)
      << rounded.err;
  EXPECT_EQ(readJson(QByteArray::fromStdString(rounded.out))[QStringLiteral("parameters")]
                .toObject()[QStringLiteral("rounding")]
                .toString(),
            QStringLiteral("outward"));
}

TEST_F(RenderTest, SummaryOnStandardOutputIsJsonAlone) {
  const Outcome run = runRender(arguments({"--summary", "-", "--view", "data"}));
  ASSERT_EQ(run.status, kRenderOk) << run.err;
  // The parser refuses text after the object, so a line of the readable summary on standard output
  // would fail here.
  const QJsonObject json = readJson(QByteArray::fromStdString(run.out));
  EXPECT_EQ(json[QStringLiteral("parameters")].toObject()[QStringLiteral("view")].toString(),
            QStringLiteral("data"));
  // Without outliers the whole prior is settled by one verdict, and the JSON flag and the sentence
  // on standard error must both say so.
  EXPECT_TRUE(json[QStringLiteral("summary")].toObject()[QStringLiteral("whole_prior")].toBool());
  EXPECT_NE(run.err.find("the whole prior is infeasible"), std::string::npos) << run.err;
}

// The box export's bytes as they were when it was built whole in memory,
// kept in tests/render/data: streaming it changed none. The files span
// several of the pieces it is streamed in; times read 0.
struct ExportBytesCase {
  const char* name;
  std::vector<const char*> args;
  // Used twice: as the name of the output, where its extension chooses the format, and as the name
  // of the reference in the data folder.
  const char* file;
};

void PrintTo(const ExportBytesCase& c, std::ostream* os) {
  *os << c.name;
}

const ExportBytesCase kExportBytes[] = {
    {"Csv", {}, "boxes-q3-r0.1.csv"},
    {"CsvCertified", {"--certify"}, "boxes-q3-r0.1-certified.csv"},
    {"Json", {}, "boxes-q3-r0.1.json"},
    {"JsonCertified", {"--certify"}, "boxes-q3-r0.1-certified.json"},
};

class ExportBytes : public RenderTest, public testing::WithParamInterface<ExportBytesCase> {};

TEST_P(ExportBytes, AreThoseOfTheWholeExport) {
  const ExportBytesCase& c = GetParam();
  const QString file = path(QString::fromLatin1(c.file));
  // --boxes comes last in the list so that file becomes its value; the row's extra options follow
  // it.
  QStringList args = arguments({"--outliers", "3", "--resolution", "0.1", "--boxes"}) << file;
  args << arguments(c.args);
  const Outcome run = runRender(args);
  ASSERT_EQ(run.status, kRenderOk) << run.err;
  const std::string expected =
      fileContents(QStringLiteral(SIVIA_TEST_DATA_DIR "/") + QString::fromLatin1(c.file))
          .toStdString();
  // A reference no longer than one piece would pass without the joins between pieces being
  // exercised, so replace the data only with files longer than kPiece.
  ASSERT_GT(expected.size(), ExportWriter::kPiece) << "the file fits in one piece";
  // Cuts the time up to the next comma or brace: "seconds":0.0123 becomes "seconds":0, as in the
  // reference. The pattern finds nothing in the CSV files, which go through unchanged.
  const std::string written = std::regex_replace(
      fileContents(file).toStdString(), std::regex(R"("seconds":[^,}]*)"), "\"seconds\":0");
  // Catches a final newline that was added or lost, which firstDifference does not see.
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_EQ(firstDifference(written, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportBytes, testing::ValuesIn(kExportBytes),
                         [](const auto& info) { return std::string(info.param.name); });

// The two formats of the box export hold the same boxes with the same
// doubles, the JSON one with the parameters and the summary beside them.
TEST_F(RenderTest, BoxExportsAgreeAndReadBack) {
  // The format follows the extension, so the same request is run once for each file.
  for (const char* file : {"@b.csv", "@b.json"}) {
    const Outcome run = runRender(arguments({"--outliers", "3", "--boxes", file, "--certify"}));
    ASSERT_EQ(run.status, kRenderOk) << run.err;
    EXPECT_NE(run.err.find("every verdict confirmed"), std::string::npos) << run.err;
  }
  const std::vector<std::string> csv =
      lines(fileContents(path(QStringLiteral("b.csv"))).toStdString());
  const QJsonObject json = readJson(fileContents(path(QStringLiteral("b.json"))));
  const QJsonArray boxes = json[QStringLiteral("boxes")].toArray();
  // One CSV line for each box and one for the header; this also keeps csv[i + 1] below within
  // range.
  ASSERT_EQ(csv.size(), static_cast<std::size_t>(boxes.size()) + 1);
  EXPECT_EQ(csv[0], "class,p1_inf,p1_sup,p2_inf,p2_sup,depth,certified");
  for (qsizetype i = 0; i < boxes.size(); ++i) {
    const QJsonObject b = boxes[i].toObject();
    const QJsonArray p1 = b[QStringLiteral("p1")].toArray();
    const QJsonArray p2 = b[QStringLiteral("p2")].toArray();
    // Rebuilds the CSV line from the JSON values. The shortest form that reads back to the same
    // double is unique to that double, so equal text means equal bounds, not merely close ones.
    const std::string expected =
        b[QStringLiteral("class")].toString().toStdString() + ',' +
        QString::number(p1[0].toDouble(), 'g', QLocale::FloatingPointShortest).toStdString() + ',' +
        QString::number(p1[1].toDouble(), 'g', QLocale::FloatingPointShortest).toStdString() + ',' +
        QString::number(p2[0].toDouble(), 'g', QLocale::FloatingPointShortest).toStdString() + ',' +
        QString::number(p2[1].toDouble(), 'g', QLocale::FloatingPointShortest).toStdString() + ',' +
        std::to_string(b[QStringLiteral("depth")].toInt()) + ',' +
        b[QStringLiteral("certified")].toString().toStdString();
    ASSERT_EQ(csv[i + 1], expected) << "box " << i;
  }
  const QJsonObject summary = json[QStringLiteral("summary")].toObject();
  const QJsonObject counts = summary[QStringLiteral("boxes")].toObject();
  // Each box is counted under exactly one of the three classes, so the counts add up to the length
  // of the list.
  EXPECT_EQ(counts[QStringLiteral("feasible")].toInt() +
                counts[QStringLiteral("infeasible")].toInt() +
                counts[QStringLiteral("boundary")].toInt(),
            boxes.size());
  const QJsonObject certification = json[QStringLiteral("certification")].toObject();
  EXPECT_TRUE(certification[QStringLiteral("all_confirmed")].toBool());
  EXPECT_TRUE(certification[QStringLiteral("unconfirmed_boxes")].toArray().isEmpty());
}

// A prior that rounding to nearest proves feasible as a whole, although at
// (4, 3.978990927900684) the prediction at t = 4 is 0.2000000000000000129...,
// above the measurement's upper bound 0.2: the rigorous check leaves the
// verdict undecided. Every output is written, the box marked in each, the
// certified bounds move its area to the boundary, and the status says so.
TEST_F(RenderTest, UnconfirmedVerdictIsMarkedBoundedAndExitsWith3) {
  // The colour of the mark on an unconfirmed box, as it reads back from the PNG; the trace writes
  // it without alpha, as 0xFF00FF.
  constexpr QRgb kFuchsia = 0xFFFF00FF;
  for (const char* view : {"parameters", "data"}) {
    SCOPED_TRACE(view);
    const Outcome run = runRender(
        arguments({"--prior", "3.9999:4.0001,3.978990927900684:3.979090927900684", "--resolution",
                   "0.0001", "--outliers", "4", "--certify", "--view", view, "--boxes", "@b.csv",
                   "--summary", "@s.json", "--trace", "@t.trace", "--output", "@p.png"}));
    EXPECT_EQ(run.status, kRenderUnconfirmed) << run.err;
    // Pins the number itself, since scripts see the number and not the constant's name.
    EXPECT_EQ(kRenderUnconfirmed, 3);
    EXPECT_NE(run.err.find("the whole prior is feasible: every parameter vector in it has exactly "
                           "4 outliers (NOT confirmed)\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("NOT every verdict confirmed"), std::string::npos) << run.err;
    // The prior is 0.0002 by 0.0001, so its area is 2e-08. The certified line further down keeps
    // the outer bound, but its inner bound drops to 0 because the one feasible box is not
    // confirmed.
    EXPECT_NE(run.err.find("feasible set: 2e-08 <= area <= 2.00001e-08\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("certified feasible set: 0 <= area <= 2.00001e-08 (unconfirmed boxes "
                           "counted as boundary: 1)\n"),
              std::string::npos)
        << run.err;

    // The whole prior is one box at depth 0, so the file is the header and a single line, with the
    // bounds printed as they were typed.
    EXPECT_EQ(lines(fileContents(path(QStringLiteral("b.csv"))).toStdString()),
              (std::vector<std::string>{
                  "class,p1_inf,p1_sup,p2_inf,p2_sup,depth,certified",
                  "feasible,3.9999,4.0001,3.978990927900684,3.979090927900684,0,undecided"}));

    const QJsonObject json = readJson(fileContents(path(QStringLiteral("s.json"))));
    const QJsonObject summary = json[QStringLiteral("summary")].toObject();
    const double priorArea = summary[QStringLiteral("prior_area")].toDouble();
    const QJsonObject plain = summary[QStringLiteral("feasible_area")].toObject();
    EXPECT_EQ(plain[QStringLiteral("inner")].toDouble(), priorArea);
    const QJsonObject certified = summary[QStringLiteral("certified_feasible_area")].toObject();
    // The fallback of -1 keeps a missing key from reading as the expected 0; toBool(true) below
    // does the same for an expected false.
    EXPECT_EQ(certified[QStringLiteral("inner")].toDouble(-1), 0);
    EXPECT_GE(certified[QStringLiteral("outer")].toDouble(), priorArea);
    // Allows the outer bound a few units in the last place above the area, since 1e-15 is between
    // four and five times the spacing of doubles at 1.
    EXPECT_LE(certified[QStringLiteral("outer")].toDouble(), priorArea * (1 + 1e-15));
    const QJsonObject certification = json[QStringLiteral("certification")].toObject();
    EXPECT_FALSE(certification[QStringLiteral("all_confirmed")].toBool(true));
    // The index into the list of boxes; there is one box, so it is 0.
    EXPECT_EQ(certification[QStringLiteral("unconfirmed_boxes")].toArray(), QJsonArray{0});

    // The mark comes after the run, in the mark's colour; the run before it
    // is the run without --certify.
    const std::string traced = fileContents(path(QStringLiteral("t.trace"))).toStdString();
    const Outcome plainRun = runRender(
        arguments({"--prior", "3.9999:4.0001,3.978990927900684:3.979090927900684", "--resolution",
                   "0.0001", "--outliers", "4", "--view", view, "--trace", "-"}));
    ASSERT_EQ(plainRun.status, kRenderOk) << plainRun.err;
    // Must stop the test on failure: a trace shorter than the plain one would make the substr
    // below throw.
    ASSERT_EQ(traced.substr(0, plainRun.out.size()), plainRun.out);
    const std::vector<std::string> mark = lines(traced.substr(plainRun.out.size()));
    const QImage picture(path(QStringLiteral("p.png")), "PNG");
    const std::map<QRgb, long> colours = colourCounts(picture);
    if (std::string(view) == "parameters") {
      // Over the red prior, corner for corner: the whole view, since a prior
      // this far from 0 for its width is mapped in double.
      EXPECT_EQ(
          traced.substr(plainRun.out.size()),
          "Brush.Style 0\nBrush.Color 0xFF00FF\nPen.Color 0xFF00FF\nRectangle 0 441 681 -1\n");
      // Red is the colour of a prior feasible as a whole, so none may be left showing. What the
      // mark does not cover may be background only: the two counts make up all 680 x 441 = 299880
      // pixels.
      EXPECT_EQ(countOf(colours, kRed), 0) << "red shows: " << describe(colours);
      EXPECT_EQ(countOf(colours, kFuchsia) + countOf(colours, kFace), 680L * 441)
          << describe(colours);
    } else {
      // The curve of the one feasible test, dot for dot over its grey one.
      ASSERT_EQ(mark.size(), 1 + 2 * 10001u);
      EXPECT_EQ(mark[0], "Brush.Color 0xFF00FF");
      const std::vector<std::string> before = lines(plainRun.out);
      std::vector<std::string> greyDots;
      for (const std::string& line : before) {
        if (line.rfind("Ellipse", 0) == 0) {
          greyDots.push_back(line);
        }
      }
      ASSERT_EQ(greyDots.size(), 10001u);
      for (std::size_t l = 0; l < greyDots.size(); ++l) {
        // Dot l has its pen at 1 + 2l and its ellipse at 2 + 2l, so the last dot, 10000, ends at
        // index 20002. Each ellipse line must equal the grey one in the same place in the order.
        ASSERT_EQ(mark[1 + 2 * l], "Pen.Color 0xFF00FF");
        ASSERT_EQ(mark[2 + 2 * l], greyDots[l]) << "sample " << l;
      }
      EXPECT_GT(countOf(colours, kFuchsia), 0) << describe(colours);
      EXPECT_EQ(countOf(colours, kGrey), 0) << "a grey dot shows: " << describe(colours);
    }
  }
}

// A run whose verdicts are all confirmed draws with --certify exactly what
// it draws without.
TEST_F(RenderTest, ConfirmedRunDrawsTheSameWithCertify) {
  // The second word of each run serves as its label in failure messages: "2", "4" and "data".
  const std::vector<std::vector<const char*>> runs = {
      {"--outliers", "2"},
      {"--outliers", "4", "--rule", "at-most"},
      {"--view", "data", "--outliers", "2", "--resolution", "0.05"},
  };
  for (const std::vector<const char*>& base : runs) {
    SCOPED_TRACE(base[1]);
    std::vector<const char*> certified = base;
    for (const char* extra : {"--certify", "--output", "@c.png", "--trace", "@c.trace"}) {
      certified.push_back(extra);
    }
    std::vector<const char*> plain = base;
    for (const char* extra : {"--output", "@p.png", "--trace", "@p.trace"}) {
      plain.push_back(extra);
    }
    const Outcome checked = runRender(arguments(certified));
    // Both statuses are asserted because the file names are reused in each round; after a failed
    // run the comparison could read an earlier round's files.
    ASSERT_EQ(checked.status, kRenderOk) << checked.err;
    EXPECT_NE(checked.err.find("every verdict confirmed"), std::string::npos) << checked.err;
    ASSERT_EQ(runRender(arguments(plain)).status, kRenderOk);
    EXPECT_EQ(firstDifference(fileContents(path(QStringLiteral("c.trace"))).toStdString(),
                              fileContents(path(QStringLiteral("p.trace"))).toStdString()),
              "");
    EXPECT_TRUE(fileContents(path(QStringLiteral("c.png"))) ==
                fileContents(path(QStringLiteral("p.png"))));
  }
}

// The knobs reach the run: the trace is the scenario run with them.
TEST_F(RenderTest, KnobsReachTheRun) {
  const Outcome run = runRender(arguments({"--outliers", "1", "--resolution", "0.05", "--prior",
                                           "0:4,0.5:2.5", "--rule", "at-most", "--trace", "-"}));
  ASSERT_EQ(run.status, kRenderOk) << run.err;
  std::string expected;
  TraceCanvas canvas(expected);
  OffscreenSurface surface(canvas, 680, 441);
  // The bounds stand in the order of --prior: P1LO, P1HI, P2LO, P2HI. The resolution and the rule
  // are set afterwards, since requestFor takes no value for them here.
  RunRequest request = requestFor(View::Parameters, 1, BoxBounds{0, 4, 0.5, 2.5});
  request.resolution = 0.05;
  request.rule = Rule::AtMost;
  runView(surface, request);
  canvas.flush();
  EXPECT_EQ(firstDifference(run.out, expected), "");
  // The parameter view frames the prior: its white background fills the
  // client area, whatever the rounding of its lower edge.
  const std::vector<std::string> traced = lines(run.out);
  // Guards the indexes below: the second line sets the white brush and the fourth is the rectangle
  // drawn with it.
  ASSERT_GE(traced.size(), 4u);
  EXPECT_EQ(traced[1], "Brush.Color 0xFFFFFF");
  const std::vector<std::string> corners = [&] {
    std::vector<std::string> words;
    std::istringstream in(traced[3]);
    for (std::string w; in >> w;) {
      words.push_back(w);
    }
    return words;
  }();
  // The word Rectangle followed by left, bottom, right and top.
  ASSERT_EQ(corners.size(), 5u) << traced[3];
  EXPECT_EQ(corners[1], "0");
  // The lower edge may come out at 440 or beyond, depending on rounding. The right edge 681 and
  // the top edge -1 are outside the 680 columns and above row 0, so the outline is off the picture
  // on those sides.
  EXPECT_GE(std::stoi(corners[2]), 440);
  EXPECT_EQ(corners[3], "681");
  EXPECT_EQ(corners[4], "-1");
}

// Priors far from 0 for their width, and priors whose width overflows a
// float scale: the parameter view frames each of them from column 0 and row
// 0, every rectangle lies on the client area, and the paving's rectangles
// cover every column and row of it.
struct FarPriorCase {
  const char* name;
  std::vector<const char*> args;
};

void PrintTo(const FarPriorCase& row, std::ostream* os) {
  *os << row.name;
}

// Uses no temporary folder, since the trace goes to standard output; for the same reason "@name"
// has no meaning in these rows.
class FarPrior : public testing::TestWithParam<FarPriorCase> {};

TEST_P(FarPrior, FramedFromColumnZeroAndCovered) {
  QStringList args{QStringLiteral("--trace"), QStringLiteral("-")};
  for (const char* arg : GetParam().args) {
    args << QString::fromUtf8(arg);
  }
  const Outcome run = runRender(args);
  ASSERT_EQ(run.status, kRenderOk) << run.err;
  const std::vector<trace::Paint> painted = trace::paints(trace::splitLines(run.out));
  // The frame and at least one rectangle of the paving.
  ASSERT_GE(painted.size(), 2u);
  // Left, bottom, right, top. The bottom and right edges are exclusive, so this frame covers rows
  // 0 to 440 and columns 0 to 679 of the picture.
  EXPECT_EQ(painted[0].corners, (std::vector<long long>{0, 441, 681, -1})) << "the prior, white";
  std::vector<bool> columns(680);
  std::vector<bool> rows(441);
  for (const trace::Paint& paint : painted) {
    const std::vector<long long>& c = paint.corners;
    ASSERT_EQ(c.size(), 4u);
    // Also what makes the fills below valid: the indexes stay inside the two vectors, and left is
    // below right, top below bottom.
    ASSERT_TRUE(c[0] >= 0 && c[0] < c[2] && c[2] <= 681 && c[3] >= -1 && c[3] < c[1] && c[1] <= 441)
        << "Rectangle " << c[0] << ' ' << c[1] << ' ' << c[2] << ' ' << c[3] << " at line "
        << paint.line + 1;
    // The frame is recognised by its address, so paint has to be a reference. It covers the whole
    // area and would hide gaps in the paving if it were counted.
    if (&paint != &painted[0]) {
      // Marks the columns from left up to right, cut off at 680: a rectangle from 680 to 681 marks
      // nothing. The rows run from top + 1 to bottom - 1, so a top of -1 and a bottom of 441 mark
      // all 441 rows.
      std::fill(columns.begin() + c[0], columns.begin() + std::min(c[2], 680LL), true);
      std::fill(rows.begin() + c[3] + 1, rows.begin() + c[1], true);
    }
  }
  EXPECT_EQ(std::count(columns.begin(), columns.end(), false), 0) << "columns unpainted";
  EXPECT_EQ(std::count(rows.begin(), rows.end(), false), 0) << "rows unpainted";
}

// The widths are tiny against the distance from 0, such as 0.0001 at 100. In TinyP1 the bounds are
// the two smallest positive doubles, so the width is 5e-324 and 680 divided by it is beyond even
// the largest double.
const FarPriorCase kFarPriors[] = {
    {"FeasibleAtOnce",
     {"--prior", "99.9999:100,1:1.0001", "--outliers", "4", "--resolution", "0.0001"}},
    {"InfeasibleAtOnce", {"--prior", "999999.9999999:1000000,1:2"}},
    {"FarDown", {"--prior", "-2:8,999999.9999:1000000", "--outliers", "5"}},
    {"Paved",
     {"--prior", "2.1925:2.19351,0.65:0.65103", "--outliers", "2", "--resolution", "0.0001"}},
    {"TinyP2", {"--prior=-2:8,1e-300:1.0000000000000002e-300"}},
    {"TinyP1", {"--prior=5e-324:1e-323,1:2"}},
};

INSTANTIATE_TEST_SUITE_P(RenderTest, FarPrior, testing::ValuesIn(kFarPriors),
                         [](const auto& info) { return std::string(info.param.name); });

// The lecturer's sequence: coarser resolutions give fewer boxes around the
// same feasible set, whose area bounds tighten as the resolution shrinks.
TEST_F(RenderTest, FinerResolutionTightensTheAreaBounds) {
  // Far above the prior's area of 29.9, so the first resolution passes and sets the mark for the
  // next.
  double lastGap = 1e9;
  for (const char* eps : {"0.1", "0.02", "0.005"}) {
    SCOPED_TRACE(eps);
    const Outcome run =
        runRender(arguments({"--outliers", "2", "--resolution", eps, "--summary", "-"}));
    ASSERT_EQ(run.status, kRenderOk) << run.err;
    const QJsonObject area = readJson(QByteArray::fromStdString(run.out))[QStringLiteral("summary")]
                                 .toObject()[QStringLiteral("feasible_area")]
                                 .toObject();
    // The width of the interval that holds the feasible area; it must shrink strictly from 0.1 to
    // 0.02 to 0.005.
    const double gap =
        area[QStringLiteral("outer")].toDouble() - area[QStringLiteral("inner")].toDouble();
    EXPECT_LT(gap, lastGap);
    lastGap = gap;
  }
}

// Exactly 100 000 resolutions along a side is the limit, however the
// decimals round to doubles (30 / 0.0003 comes out at 100000.00000000001);
// the run's numbers print as they were typed, in plain notation.
TEST_F(RenderTest, ResolutionAtTheLimitRunsAndNumbersPrintPlainly) {
  const Outcome run = runRender(arguments(
      {"--resolution", "0.0003", "--prior", "0:30,1:2", "--summary", "-", "--boxes", "@b.json"}));
  ASSERT_EQ(run.status, kRenderOk) << run.err;
  ASSERT_FALSE(lines(run.err).empty());
  EXPECT_EQ(lines(run.err)[0], "q = 0 (exactly), resolution 0.0003, prior [0, 30] x [1, 2]");
  // The summary has a space after the colon, while the box export checked below has none.
  EXPECT_NE(run.out.find("\"resolution\": 0.0003,"), std::string::npos) << run.out;
  // The default prior is also at the limit here: its longer side is 10, and 10 / 0.0001 = 100000.
  const Outcome finest = runRender(arguments({"--resolution", "0.0001", "--summary", "-"}));
  ASSERT_EQ(finest.status, kRenderOk) << finest.err;
  EXPECT_NE(finest.out.find("\"resolution\": 0.0001,"), std::string::npos) << finest.out;
  EXPECT_EQ(readJson(QByteArray::fromStdString(finest.out))[QStringLiteral("parameters")]
                .toObject()[QStringLiteral("resolution")]
                .toDouble(),
            0.0001);
  const QByteArray boxes = fileContents(path(QStringLiteral("b.json")));
  EXPECT_TRUE(boxes.contains("\"resolution\":0.0003,")) << boxes.left(400).toStdString();
  // The whole prior is one infeasible box, and its bounds must print as 0 and 30, without a
  // fraction or an exponent.
  EXPECT_TRUE(boxes.contains("{\"class\":\"infeasible\",\"p1\":[0,30],\"p2\":[1,2],"))
      << boxes.toStdString();
}

// Progress goes to a terminal only: one line rewritten in place, the
// paving's then the certification's, cleared before the summary.
TEST_F(RenderTest, ProgressOnATerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Takes over the slave end and closes it; the master end is a bare descriptor, closed by hand
  // below.
  const FilePtr err(::fdopen(slave, "w"));
  const FilePtr out(std::tmpfile());
  // renderMain is called directly because the error stream has to be the terminal. It takes the
  // program's name as the first word, which runRender's callers leave out. A single thread and a
  // fine resolution make the run last long enough for progress to appear.
  const QStringList args =
      QStringList{QStringLiteral("sivia-render")}
      << arguments({"--view", "data", "--outliers", "4", "--resolution", "0.0015", "--threads", "1",
                    "--output", "@p.png", "--summary", "@s.json", "--certify"});
  ASSERT_EQ(renderMain(args, out.get(), err.get()), kRenderOk);
  // Brings text still held in the stream to the terminal before it is read.
  std::fflush(err.get());
  std::string shown;
  char buffer[4096];
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  // The slave end is still open, so a blocking read would wait for more text once the terminal is
  // drained. With O_NONBLOCK it returns -1 instead, which ends the loop.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  const double seconds =
      readJson(fileContents(path(QStringLiteral("s.json"))))[QStringLiteral("summary")]
          .toObject()[QStringLiteral("seconds")]
          .toDouble();
  // Progress begins after a second, so a run barely over that may show none; a fast machine skips
  // the test instead of failing it.
  if (seconds < 1.2) {
    GTEST_SKIP() << "the run took " << seconds << " s, too short for progress";
  }
  const std::size_t first = shown.find("\rsivia-render: paving ");
  ASSERT_NE(first, std::string::npos) << shown;
  EXPECT_NE(shown.find("%, ", first), std::string::npos) << shown;
  EXPECT_NE(shown.find(" tests, ", first), std::string::npos) << shown;
  // Shown once the run has taken a second, which the paving already has.
  const std::size_t certifying = shown.find("\r\033[K\rsivia-render: certifying ", first);
  ASSERT_NE(certifying, std::string::npos) << "on a line of its own: " << shown;
  EXPECT_NE(shown.find("100%, ", certifying), std::string::npos) << shown;
  EXPECT_NE(shown.find(" tests, ", certifying), std::string::npos) << shown;
  // The summary starts with "q = 4", straight after the line is cleared.
  EXPECT_NE(shown.find("\r\033[Kq = 4"), std::string::npos) << "line cleared before: " << shown;
}

// --- help and version -------------------------------------------------------

// --- a stopped run ------------------------------------------------------------

// Every output of the run, its time taken out: the only thing two runs of one
// request may differ in.
struct RunBytes {
  // Filled by runWith from files and standard error; the summary lacks its seconds and the text
  // has "-" in place of the time.
  std::string trace;
  QByteArray boxes;
  QJsonObject summary;
  std::string text;
};

class StopAfterRun : public RenderTest {
 protected:
  RunBytes runWith(std::vector<const char*> args) {
    // The three names are the same for each call, so the contents are read into RunBytes before
    // the next run replaces the files.
    for (const char* output : {"--trace", "@t.txt", "--boxes", "@b.csv", "--summary", "@s.json"}) {
      args.push_back(output);
    }
    const Outcome run = runRender(arguments(args));
    EXPECT_EQ(run.status, kRenderOk) << run.err;
    RunBytes bytes;
    bytes.trace = fileContents(path(QStringLiteral("t.txt"))).toStdString();
    bytes.boxes = fileContents(path(QStringLiteral("b.csv")));
    bytes.summary = readJson(fileContents(path(QStringLiteral("s.json"))));
    QJsonObject summary = bytes.summary[QStringLiteral("summary")].toObject();
    summary.remove(QStringLiteral("seconds"));
    // toObject gave a copy, so the shortened object has to be stored back.
    bytes.summary[QStringLiteral("summary")] = summary;
    bytes.text = std::regex_replace(run.err, std::regex("time: [0-9.]+ s"), "time: - s");
    return bytes;
  }
};

// K at or past the run's number of tests gives the whole run: every output
// as without the option, and no word of a stop.
TEST_F(StopAfterRun, PastTheLastTestIsTheWholeRun) {
  const std::vector<std::vector<const char*>> views = {
      {"--outliers", "2", "--resolution", "0.05"},
      {"--view", "data", "--outliers", "4", "--resolution", "0.2"}};
  for (const std::vector<const char*>& view : views) {
    const RunBytes whole = runWith(view);
    // Read from the whole run, so the stops below follow the real number of tests if the algorithm
    // changes it.
    const long long tests =
        whole.summary[QStringLiteral("summary")].toObject()[QStringLiteral("tests")].toInteger();
    ASSERT_GT(tests, 100);
    // Named strings, because args keeps bare pointers to their characters until the run is over.
    const std::string last = std::to_string(tests);
    const std::string past = std::to_string(tests + 1);
    // The exact number of tests, one more, and 2^64 - 1, the largest value that the option
    // accepts; 2^64 is refused in kBadInput.
    for (const char* k : {last.c_str(), past.c_str(), "18446744073709551615"}) {
      SCOPED_TRACE(std::string(view[1]) + " --stop-after " + k);
      std::vector<const char*> args = view;
      args.push_back("--stop-after");
      args.push_back(k);
      const RunBytes stopped = runWith(args);
      EXPECT_EQ(firstDifference(stopped.trace, whole.trace), "");
      EXPECT_EQ(stopped.boxes, whole.boxes);
      // Includes the keys themselves, so a "stopped_after" in a run that reached its end would
      // fail here.
      EXPECT_EQ(stopped.summary, whole.summary);
      EXPECT_EQ(stopped.text, whole.text);
    }
    // One test short of the end is a stop: the run's last painting is missing.
    std::vector<const char*> args = view;
    const std::string shortOne = std::to_string(tests - 1);
    args.push_back("--stop-after");
    args.push_back(shortOne.c_str());
    const RunBytes stopped = runWith(args);
    EXPECT_LT(stopped.trace.size(), whole.trace.size());
    // Shorter and a prefix together: a stop cuts the drawing off and does not change the order of
    // what came before.
    EXPECT_EQ(whole.trace.rfind(stopped.trace, 0), 0u) << "not a prefix of the whole trace";
  }
}

// A stopped run writes every output of what it settled, says where it was
// stopped, counts the unsettled part in the outer bound, and --certify
// checks the tests it made.
TEST_F(StopAfterRun, WritesWhatWasSettledAndSaysSo) {
  const Outcome run =
      runRender(arguments({"--outliers", "2", "--stop-after", "2000", "--output", "@p.png",
                           "--summary", "@s.json", "--boxes", "@b.csv", "--certify"}));
  ASSERT_EQ(run.status, kRenderOk) << run.err;
  EXPECT_FALSE(QImage(path(QStringLiteral("p.png")), "PNG").isNull());
  const QJsonObject json = readJson(fileContents(path(QStringLiteral("s.json"))));
  const QJsonObject summary = json[QStringLiteral("summary")].toObject();
  EXPECT_EQ(summary[QStringLiteral("tests")].toInteger(), 2000);
  EXPECT_EQ(summary[QStringLiteral("stopped_after")].toInteger(), 2000);
  const QJsonObject areas = summary[QStringLiteral("areas")].toObject();
  const double settled = areas[QStringLiteral("feasible")].toDouble() +
                         areas[QStringLiteral("infeasible")].toDouble() +
                         areas[QStringLiteral("boundary")].toDouble();
  const double unsettled = summary[QStringLiteral("unsettled_area")].toDouble();
  EXPECT_GT(settled, 0);
  EXPECT_GT(unsettled, 0);
  // The settled boxes and the unsettled rest divide the prior between them, so the areas add up to
  // 29.9.
  EXPECT_NEAR(settled + unsettled, summary[QStringLiteral("prior_area")].toDouble(), 1e-9);
  const QJsonObject feasibleArea = summary[QStringLiteral("feasible_area")].toObject();
  // What was not settled may still turn out feasible, so the outer bound has to include it along
  // with the boundary. The 1e-9 leaves room for rounding in the sums.
  EXPECT_GE(feasibleArea[QStringLiteral("outer")].toDouble(),
            areas[QStringLiteral("feasible")].toDouble() +
                areas[QStringLiteral("boundary")].toDouble() + unsettled - 1e-9);
  // Certifying can move boxes to the boundary but cannot shrink what may be feasible, so this
  // bound is no smaller than the plain one.
  EXPECT_GE(summary[QStringLiteral("certified_feasible_area")]
                .toObject()[QStringLiteral("outer")]
                .toDouble(),
            feasibleArea[QStringLiteral("outer")].toDouble() - 1e-9);
  // One CSV line per settled box after the header.
  const QJsonObject boxes = summary[QStringLiteral("boxes")].toObject();
  const long long count = boxes[QStringLiteral("feasible")].toInteger() +
                          boxes[QStringLiteral("infeasible")].toInteger() +
                          boxes[QStringLiteral("boundary")].toInteger();
  EXPECT_GT(count, 0);
  // Each line ends in a newline, the header too, hence the + 1.
  EXPECT_EQ(fileContents(path(QStringLiteral("b.csv"))).count('\n'), count + 1);
  // Certified: the deciding tests among the 2000, all confirmed.
  const QJsonObject certification = json[QStringLiteral("certification")].toObject();
  // Adds up the three results that a check can have, giving the number of verdicts of that kind
  // that were checked.
  const auto checked = [&](const char* verdict) {
    const QJsonObject c = certification[QLatin1StringView(verdict)].toObject();
    return c[QStringLiteral("confirmed")].toInteger() + c[QStringLiteral("undecided")].toInteger() +
           c[QStringLiteral("contradicted")].toInteger();
  };
  EXPECT_GT(checked("infeasible"), 0);
  // A test that decided nothing has no verdict to check, so the checked ones can be fewer than the
  // 2000 made, not more.
  EXPECT_LE(checked("feasible") + checked("infeasible"), 2000);
  EXPECT_TRUE(certification[QStringLiteral("all_confirmed")].toBool());
  EXPECT_NE(run.err.find("stopped after 2000 tests: unsettled area "), std::string::npos)
      << run.err;
}

TEST(RenderInfo, HelpListsEveryOptionOnStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const Outcome run = runRender({QString::fromLatin1(flag)});
    EXPECT_EQ(run.status, kRenderOk);
    EXPECT_EQ(run.err, "");
    // Besides the option names, the help must give the default size, the largest side and the
    // words that --view and --rule take, so a changed default or limit has to be changed there
    // too.
    for (const char* part :
         {"--view",    "parameters",   "data",      "--outliers",  "--size",
          "680x441",   "8192",         "--output",  "--trace",     "--threads",
          "--version", "--resolution", "--prior",   "--rule",      "at-most",
          "--summary", "--boxes",      "--certify", "3 --certify", "--stop-after"}) {
      EXPECT_NE(run.out.find(part), std::string::npos) << "no \"" << part << "\" in\n" << run.out;
    }
  }
}

TEST(RenderInfo, VersionIsTheProjectVersion) {
  const Outcome run = runRender({QStringLiteral("--version")});
  EXPECT_EQ(run.status, kRenderOk);
  // SIVIA_VERSION is a string literal joined to its neighbours when compiled, so the whole output
  // is compared, newline included.
  EXPECT_EQ(run.out, "sivia-render " SIVIA_VERSION "\n");
  EXPECT_EQ(run.err, "");
}

// --- the executable ---------------------------------------------------------

// Runs the built binary with no display of any kind in its environment,
// and the variables of extra, started as launch says.
Process runBinary(const QStringList& args, const QProcessEnvironment& extra,
                  const QStringList& unset, const Launch& launch) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Removed before extra is applied, so a caller can still set QT_QPA_PLATFORM on purpose, as the
  // Qt application test does. The same order lets extra win over unset.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    env.remove(QString::fromLatin1(name));
  }
  for (const QString& name : unset) {
    env.remove(name);
  }
  for (const QString& name : extra.keys()) {
    env.insert(name, extra.value(name));
  }
  QProcess process;
  process.setProcessEnvironment(env);
  // Built from the outside in: setpriv with its options, then the wrapper, then the program. With
  // both, the user is switched first and prlimit runs as that user, so a limit on processes counts
  // the new user's.
  QStringList command = launch.wrapper;
  if (launch.copy != nullptr) {
    const QString user = QString::number(launch.user);
    command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=") + user,
                          QStringLiteral("--regid=") + user, QStringLiteral("--clear-groups")}
              << command << QString::fromStdString(launch.copy->program());
    // Moves to a folder the other user can reach, since the test's own may be closed to it.
    process.setWorkingDirectory(QString::fromStdString(launch.copy->folder()));
  } else {
    command << QStringLiteral(SIVIA_RENDER_BINARY);
  }
  // The first word is the program to start, whether that is setpriv, a wrapper or the binary
  // itself; the rest come before args.
  const QString program = command.takeFirst();
  process.start(program, command << args);
  Process result;
  // -1 waits without a time limit. A program that failed to start or was killed by a signal has no
  // exit code, so the result keeps status -1 and says why.
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
    result.err = "did not run: " + process.errorString().toUtf8() + process.readAllStandardError();
    return result;
  }
  result.status = process.exitCode();
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

TEST_F(RenderTest, BinaryWritesPictureAndTraceWithoutDisplay) {
  const QString png = path(QStringLiteral("data.png"));
  const Process run =
      runBinary({QStringLiteral("--view"), QStringLiteral("data"), QStringLiteral("--size"),
                 QStringLiteral("90x60"), QStringLiteral("--output"), png,
                 QStringLiteral("--trace"), QStringLiteral("-")});
  ASSERT_EQ(run.status, kRenderOk) << run.err.toStdString();
  EXPECT_EQ(run.err.toStdString(), "");
  // The reference is made in this process, so the binary without a display must draw what the code
  // called directly draws.
  EXPECT_EQ(firstDifference(run.out.toStdString(), scenarioTrace(View::Data, 0, 90, 60)), "");
  EXPECT_EQ(QImage(png, "PNG").size(), QSize(90, 60));
}

// A system that gives fewer threads than asked for: the data view is drawn
// with those that started, the same picture, said once on standard error.
struct ThreadLimitCase {
  const char* name;
  // Zero means that no copy is made and no user is switched, not that the run is root's.
  uid_t user;  // 0: this one; else a user of its own, whose processes it counts
  std::vector<const char*> wrapper;
};

void PrintTo(const ThreadLimitCase& c, std::ostream* os) {
  *os << c.name;
}

// 256 x 8 MiB is 2147483648 bytes, well over the 1200000000 allowed. The process limit counts what
// a user id runs in total, so that row needs an id with no other processes. Both leave enough for
// the program itself to start.
const ThreadLimitCase kThreadLimits[] = {
    // 256 stacks of 8 MiB do not fit in 1.2 GB of address space.
    {"MemoryLimit", 0, {"prlimit", "--as=1200000000", "--stack=8388608", "--"}},
    // A user id that nothing else runs as: three processes or threads in all.
    {"ProcessLimit", 64991, {"prlimit", "--nproc=3", "--"}},
};

class ThreadLimit : public RenderTest, public testing::WithParamInterface<ThreadLimitCase> {};

TEST_P(ThreadLimit, DrawsTheSamePictureWithTheThreadsThatStarted) {
  const ThreadLimitCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  if (c.user == 0) {
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
  }
#endif
  std::optional<otheruser::Reachable> copy;
  if (c.user != 0) {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "needs root to run as a user of its own";
    }
    copy.emplace(SIVIA_RENDER_BINARY);
    if (const std::string why = copy->unreachableBy(c.user); !why.empty()) {
      GTEST_SKIP() << why;
    }
  }
  const QStringList run =
      arguments({"--view", "data", "--outliers", "2", "--size", "240x160", "--threads", "256"});
  const QString expected = path(QStringLiteral("expected.png"));
  // Made in this process, without the limit, from the same request for 256 threads.
  ASSERT_EQ(runRender(QStringList(run) << QStringLiteral("--output") << expected).status,
            kRenderOk);
  // The limited user writes into a folder of its own, where it can reach it.
  const QString folder =
      (copy ? QString::fromStdString(copy->folder()) : dir_.path()) + QStringLiteral("/limited");
  ASSERT_TRUE(QDir().mkdir(folder));
  // Open to all, because the folder is made by the test's user and written to by the limited one.
  const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                   QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                   QFile::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(folder, all));
  const QString png = folder + QStringLiteral("/limited.png");
  // Points into copy, which lives until the test ends, after runBinary has returned.
  Launch launch{{}, copy ? &*copy : nullptr, c.user};
  for (const char* word : c.wrapper) {
    launch.wrapper << QString::fromLatin1(word);
  }
  const Process limited =
      runBinary(QStringList(run) << QStringLiteral("--output") << png, {}, {}, launch);
  // Getting fewer threads is no failure: the status stays success and the shortfall is told on
  // standard error alone.
  ASSERT_EQ(limited.status, kRenderOk) << limited.err.toStdString();
  EXPECT_TRUE(limited.err.startsWith("sivia-render: could start only ") &&
              limited.err.count('\n') == 1 && limited.err.contains(" of 256 drawing threads"))
      << limited.err.toStdString();
  EXPECT_TRUE(fileContents(png) == fileContents(expected)) << "the PNG differs";
  // An exact listing, so neither a temporary file nor a half-written picture may stay behind.
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("limited.png")});
}

INSTANTIATE_TEST_SUITE_P(Limits, ThreadLimit, testing::ValuesIn(kThreadLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// A figure's application is the renderer's own: the offscreen platform
// whatever QT_QPA_PLATFORM says, no argument taken by Qt, nothing on standard
// error and no runtime folder left in the temporary folder.
struct QtApplicationCase {
  const char* name;
  const char* platform;  // QT_QPA_PLATFORM, or null
  std::vector<const char*> args;
  int status;
  const char* mention;  // in the one line on standard error, or null for none
};

void PrintTo(const QtApplicationCase& row, std::ostream* os) {
  *os << row.name;
}

class QtApplication : public RenderTest, public testing::WithParamInterface<QtApplicationCase> {};

TEST_P(QtApplication, IsTheRenderersOwn) {
  const QtApplicationCase& row = GetParam();
  // A temporary folder of the program's own, set through TMPDIR, so what Qt leaves there is not
  // lost among other programs' files.
  const QString temporary = path(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(temporary));
  QProcessEnvironment env;
  env.insert(QStringLiteral("TMPDIR"), temporary);
  if (row.platform != nullptr) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(row.platform));
  }
  // Without XDG_RUNTIME_DIR Qt falls back to a runtime folder in the temporary one and warns about
  // it, so the empty standard error and the empty listing below both test something.
  const Process run = runBinary(arguments(row.args), env, {QStringLiteral("XDG_RUNTIME_DIR")});
  EXPECT_EQ(run.status, row.status) << run.err.toStdString();
  // No mention stands for a run that must succeed in silence and leave a readable picture;
  // otherwise exactly one line must name the refused argument.
  if (row.mention == nullptr) {
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_EQ(QImage(path(QStringLiteral("f.png")), "PNG").isNull(), false);
  } else {
    EXPECT_TRUE(run.err.startsWith("sivia-render: ") && run.err.count('\n') == 1 &&
                run.err.contains(row.mention))
        << run.err.toStdString();
  }
  EXPECT_EQ(listing(temporary), QStringList()) << "left in the temporary folder";
}

// The platform rows name a platform that needs a display and one that needs none, and the picture
// must come out with both. The argument rows use words that Qt itself would take from the command
// line, placed first, between and last; each must be refused by name.
const QtApplicationCase kQtApplicationCases[] = {
    {"PlainPicture", nullptr, {"--output", "@f.png"}, kRenderOk, nullptr},
    {"Figure", nullptr, {"--figure", "--output", "@f.png"}, kRenderOk, nullptr},
    {"FigureOnAPlatformThatCannotStart",
     "xcb",
     {"--figure", "--size", "200x150", "--output", "@f.png"},
     kRenderOk,
     nullptr},
    {"FigureOnTheMinimalPlatform",
     "minimal",
     {"--figure", "--output", "@f.png"},
     kRenderOk,
     nullptr},
    {"PlatformArgument",
     nullptr,
     {"--figure", "--output", "@f.png", "-platform", "minimal"},
     kRenderBadUsage,
     "'-platform'"},
    {"ReverseArgument",
     nullptr,
     {"-reverse", "--figure", "--output", "@f.png"},
     kRenderBadUsage,
     "'-reverse'"},
    {"StyleArgument",
     nullptr,
     {"--figure", "-style", "fusion", "--output", "@f.png"},
     kRenderBadUsage,
     "'-style'"},
};

INSTANTIATE_TEST_SUITE_P(Binary, QtApplication, testing::ValuesIn(kQtApplicationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A full device (a node of the test's own, never /dev/full) refuses the
// encoder's bytes part-way: one line, the system's reason, nothing of libpng.
TEST_F(RenderTest, FullDeviceIsOneLine) {
  // The user is checked first, so mknod is not tried without root. Major 1, minor 7 is the device
  // behind /dev/full on Linux; a node in the test's folder keeps the system's own out of reach of
  // a program that runs as root here.
  if (::geteuid() != 0 ||
      QProcess::execute(QStringLiteral("mknod"), {path(QStringLiteral("full")), QStringLiteral("c"),
                                                  QStringLiteral("1"), QStringLiteral("7")}) != 0) {
    GTEST_SKIP() << "mknod needs root";
  }
  for (const bool figure : {false, true}) {
    SCOPED_TRACE(figure ? "figure" : "plain");
    // The name has no extension and is still accepted as a picture, so the failure comes from the
    // device and not from the command line.
    QStringList args = arguments({"--size", "2000x2000", "--outliers", "3", "--output", "@full"});
    if (figure) {
      args << QStringLiteral("--figure");
    }
    const Process run = runBinary(args);
    EXPECT_EQ(run.status, kRenderWriteFailed);
    // The whole text is compared, so a second line from the image library would fail even if the
    // first were right.
    EXPECT_EQ(run.err.toStdString(), "sivia-render: cannot write '" +
                                         path(QStringLiteral("full")).toStdString() +
                                         "': No space left on device\n");
  }
}

TEST(RenderBinary, RejectsBadSizeWithStatus2) {
  // The same input as a row of kBadInput, this time through the real process, to see that the
  // status leaves main and that the message is on the right stream.
  const Process run = runBinary({QStringLiteral("--size"), QStringLiteral("0x441"),
                                 QStringLiteral("--trace"), QStringLiteral("-")});
  EXPECT_EQ(run.status, kRenderBadUsage) << run.err.toStdString();
  EXPECT_EQ(run.out.toStdString(), "");
  EXPECT_TRUE(run.err.startsWith("sivia-render: ") && run.err.count('\n') == 1 &&
              run.err.contains("'0x441'"))
      << run.err.toStdString();
}

TEST(RenderBinary, PrintsItsVersion) {
  const Process run = runBinary({QStringLiteral("--version")});
  EXPECT_EQ(run.status, kRenderOk) << run.err.toStdString();
  EXPECT_EQ(run.out.toStdString(), "sivia-render " SIVIA_VERSION "\n");
}

// A German locale writes 0.5 as 0,5, and the C library and MPFR read "0.5"
// there as 0. The program reads and prints its numbers with a point in any
// locale: every output, file by file, is byte for byte the C locale's.
struct LocaleRow {
  const char* name;
  std::vector<const char*> args;  // "@name" for a file in the test's folder
  // Plain file names without "@"; outcome() reads each one and then deletes it. An empty list
  // leaves the status and the two streams to compare.
  std::vector<const char*> outputs;
};

// If 0.5 were read as 0, the first row's model would be 0 everywhere and the verdict would change.
// The rows take decimals by different ways in: options, model text, CSV data, problem files and
// the built-in model's constants. They send them out as CSV, JSON, trace, SVG, PNG, PDF and GIF.
const LocaleRow kLocaleRows[] = {
    // At (1, 0.5) the model is 1, outside [0.4, 0.6]: not the whole prior.
    {"ModelConstantsAndData",
     {"--model", "0.5*p1+0.5", "--data", "@m.csv", "--prior", "0:1,0:1", "--boxes", "@b.csv",
      "--summary", "@s.json"},
     {"b.csv", "s.json"}},
    {"ResolutionAndAreaBounds",
     {"--model", "p1", "--data", "@m.csv", "--prior", "-1:1,0:1", "--resolution", "0.1", "--boxes",
      "@b.csv", "--summary", "-", "--trace", "@t.txt", "--animate", "@a.gif", "--frames", "3"},
     {"b.csv", "t.txt", "a.gif"}},
    {"BuiltInModelTyped",
     {"--model", "(1/sqrt(6.283*p2)) * exp((-0.5*sqr(t-p1))/p2)", "--outliers", "2", "--summary",
      "-", "--output", "@p.png"},
     {"p.png"}},
    {"ProblemFileAndItsCsv",
     {"--problem", "@p.json", "--summary", "-", "--output", "@p.svg", "--figure"},
     {"p.svg"}},
    {"FigureAsPdf", {"--problem", "@p.json", "--output", "@p.pdf", "--figure"}, {"p.pdf"}},
    {"DocumentExample",
     {"--problem", SIVIA_EXAMPLES_DIR "/document.json", "--summary", "-", "--output", "@d.png",
      "--figure"},
     {"d.png"}},
    {"CertifiedModelAndData",
     {"--model", "0.5*p1+0.5*t", "--data", "@m.csv", "--prior", "0:1,0:1", "--resolution", "0.05",
      "--certify", "--summary", "-", "--boxes", "@b.csv"},
     {"b.csv"}},
    {"CertifiedBuiltIn",
     {"--outliers", "2", "--resolution", "0.02", "--prior", "-2:8,0.01:2.5", "--summary", "-",
      "--certify"},
     {}},
};

class LocaleTest : public RenderTest, public testing::WithParamInterface<LocaleRow> {
 protected:
  // Status, standard output and error, then each output file's bytes.
  [[nodiscard]] std::vector<std::string> outcome(const QProcessEnvironment& env) const {
    const LocaleRow& row = GetParam();
    const Process run = runBinary(arguments(row.args), env);
    // The times differ from run to run.
    const auto timeless = [](const QByteArray& text) {
      // Hides "0.53 s" in the readable text and "seconds": 0.53 in the JSON. A time printed with a
      // comma would turn from "0,53 s" into "0,T s", so the wrong mark would still show as a
      // difference.
      return QString::fromUtf8(text)
          .replace(QRegularExpression(QStringLiteral("[0-9.]+ s\\b")), QStringLiteral("T s"))
          .replace(QRegularExpression(QStringLiteral("\"seconds\": [0-9.e+-]+")),
                   QStringLiteral("\"seconds\": T"))
          .toStdString();
    };
    std::vector<std::string> result = {"status " + std::to_string(run.status), timeless(run.out),
                                       timeless(run.err)};
    for (const char* name : row.outputs) {
      const QString file = path(QString::fromUtf8(name));
      // Anything that is not one of the four text formats, so a GIF and a PDF count here too.
      // These are compared by hash, which keeps messages short; text is kept whole, so that a
      // failure can quote the first line that differs.
      const bool picture =
          !file.endsWith(QStringLiteral(".csv")) && !file.endsWith(QStringLiteral(".txt")) &&
          !file.endsWith(QStringLiteral(".json")) && !file.endsWith(QStringLiteral(".svg"));
      std::string shown = "missing";
      if (QFile::exists(file)) {
        // A PDF records when it was made: two runs a second apart differ there.
        const QByteArray bytes = file.endsWith(QStringLiteral(".pdf"))
                                     ? pictures::withoutCreationDate(fileContents(file))
                                     : fileContents(file);
        shown =
            picture
                ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString()
                : timeless(bytes);
      }
      result.push_back(name + std::string(": ") + shown);
      // The next run uses the same name, so a file it fails to write must read as missing, not as
      // the one from this run.
      QFile::remove(file);
    }
    return result;
  }
};

TEST_P(LocaleTest, OutputsAreTheCLocales) {
  const comma::Scope german;
  // The locale may not be available on the system; the test is then skipped with the reason.
  if (!german.ok()) {
    GTEST_SKIP() << german.reason();
  }
  // Takes the bare name, not "@name". A failed ASSERT here leaves the lambda and not the test, but
  // the failure is recorded.
  const auto writeFile = [this](const char* name, const QByteArray& contents) {
    QFile file(path(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(contents), contents.size());
  };
  writeFile("m.csv", "t,lower,upper\n1,0.4,0.6\n");
  writeFile("line.csv", "t,lower,upper\n0.5,0.25,0.75\n1.5,1.25,2.25\n");
  // Names line.csv without a folder, so the problem file's data must be found beside it and not in
  // the directory the test runs from.
  writeFile("p.json",
            R"({"name": "A line in decimals", "model": "p1 + p2*t - 0.5",
                "prior": {"p1": [-0.5, 1.5], "p2": [0.25, 1.75]},
                "measurements": "line.csv", "outliers": 0, "resolution": 0.1})");
  QProcessEnvironment c;
  // LC_ALL outranks LANG and the other LC_ variables, so the machine's own settings do not matter
  // in either run.
  c.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  const std::vector<std::string> inC = outcome(c);
  // Without this, two runs that failed in the same way would agree and the test would pass.
  ASSERT_EQ(inC[0], "status " + std::to_string(kRenderOk)) << inC[2];
  QProcessEnvironment inGerman;
  // Tells the C library which folder to load the locale from, so the child process finds it
  // without a system-wide installation.
  inGerman.insert(QStringLiteral("LOCPATH"), QString::fromStdString(comma::folder().path()));
  inGerman.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(comma::kName));
  const std::vector<std::string> commas = outcome(inGerman);
  ASSERT_EQ(commas.size(), inC.size());
  for (std::size_t i = 0; i < inC.size(); ++i) {
    // Indexes 0 to 2 are the status, standard output and standard error; the row's files follow in
    // order.
    EXPECT_EQ(firstDifference(commas[i], inC[i]), "") << "output " << i;
  }
  // Agreement alone would not notice commas printed in both locales, so the streams are also
  // searched for a comma directly between two digits.
  EXPECT_FALSE(QString::fromStdString(commas[1] + commas[2])
                   .contains(QRegularExpression(QStringLiteral("[0-9],[0-9]"))))
      << commas[2];
}

INSTANTIATE_TEST_SUITE_P(Render, LocaleTest, testing::ValuesIn(kLocaleRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
