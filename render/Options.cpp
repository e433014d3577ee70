/*
 * Turns the command line into a checked run request, or into a refusal made of a problem and what
 * would have been accepted. A table of constant rows pairs the help and error texts of the options
 * that take a value with a function reading that value into Options; QCommandLineParser does the
 * splitting, and the rows then interpret the values in a fixed order. That order matters, because
 * a later reader looks at what earlier ones stored. When a problem file, a model or data was
 * named, makeRunProblem reads and merges them once the values are in, and checkRun then judges the
 * merged run. Checks on combinations of options come last, and help or version text returns before
 * a value is interpreted.
 */
#include "render/Options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

#include "model/Problem.h"
#include "platform/InputFile.h"
#include "problemfile/ProblemFile.h"

#include "animation/Animate.h"
#include "estimator/RunCheck.h"
#include "estimator/RunDefaults.h"
#include "estimator/Verdict.h"
#include "platform/Names.h"
#include "platform/NumberText.h"
#include "platform/StrToInt.h"
#include "results/Summary.h"

namespace {

// The texts of kSize repeat this bound by hand, so change them together. At the limit a picture of
// 32 bits a pixel takes 8192 x 8192 x 4 bytes, which is 256 MiB.
constexpr int kMaxSide = 8192;
// Written out again in the description and the accepted text of kThreads, which have to follow a
// change here.
constexpr int kMaxThreads = 256;
// A measurement file is read whole: 10 000 rows take well under a megabyte,
// comments included; anything beyond this is refused unread.
constexpr std::size_t kMaxDataBytes = 16 << 20;

// Declared ahead because the two types refer to each other: ParseValue takes a ValueOption, and a
// ValueOption holds a ParseValue.
struct ValueOption;
// Reads the option's value into options, or says why it is refused.
using ParseValue = Result<void, Usage> (*)(const ValueOption& option, const QString& text,
                                           Options& options);

// One row of the option table: its help, what its errors say is accepted,
// and how its value is read.
struct ValueOption {
  // Without the dashes, as QCommandLineOption wants it; longName puts them back for messages. It
  // is also the key by which parseCommandLine asks the parser for the value.
  const char* name;
  const char* valueName;
  const char* description;
  const char* accepted;  // ends the error line for a bad or missing value
  // Gets the row itself as its first argument, so that it can end its refusal with the row's own
  // accepted text.
  ParseValue parse;
};

// Builds the common form of refusal. A reader whose accepted text depends on the circumstances, as
// in parsePrior, builds its Usage itself.
Usage refused(const ValueOption& option, const QString& problem) {
  return {problem, QLatin1StringView(option.accepted)};
}

// Compares with the ASCII digits, since QChar::isDigit would let digits of other scripts through.
// Empty text is refused, as are the signs and spaces that Qt's and the standard number readers may
// tolerate.
bool allDigits(QStringView text) {
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Empty when tryStrToInt refuses the text. The byte array is a named local because the view passed
// on points into it.
std::optional<int> integerOf(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return tryStrToInt(std::string_view(utf8.constData(), utf8.size()));
}

// Hands the error kind on with the value: parseResolution and parsePrior word "not a number" and
// "out of range" differently, so a plain optional would lose what they need.
ParsedNumber parseNumberText(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  return parseNumber(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// The value whose keyword, as the exports spell it too, is text.
template <class Enum, std::size_t N>
std::optional<Enum> keywordFor(const NameTable<Enum, N>& table, const QString& text) {
  // Has to outlive the view made from it on the next line; a temporary kept only through a
  // string_view would leave the view dangling.
  const QByteArray utf8 = text.toUtf8();
  return parseKeyword(table, std::string_view(utf8.constData(), utf8.size()));
}

// Letter case is ignored, so OUT.CSV counts as a .csv name.
bool endsWith(const QString& name, const char* suffix) {
  return name.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive);
}

Result<void, Usage> parseView(const ValueOption& option, const QString& view, Options& options) {
  const std::optional<View> named = keywordFor(kViewNames, view);
  if (!named) {
    return refused(option, QStringLiteral("unknown view ") + quoted(view));
  }
  options.run.view = *named;
  return {};
}

Result<void, Usage> parseOutliers(const ValueOption& option, const QString& text,
                                  Options& options) {
  // No range is applied here. The number of measurements is not settled until makeRunProblem has
  // run, so comparing q with it is left to checkRun.
  const std::optional<int> q = integerOf(text);
  if (!q) {
    return refused(option, QStringLiteral("outlier count ") + quoted(text) +
                               QStringLiteral(" is not an integer"));
  }
  options.run.q = *q;
  return {};
}

// Digits, 'x', digits, and nothing else; the side range is checked apart so
// the message can tell a typo from a size out of range.
Result<void, Usage> parseSize(const ValueOption& option, const QString& text, Options& options) {
  // The first lower-case x splits the text: 680x441 gives a cross at 3 and the sides 680 and 441.
  // In 680x441x2 the right part is 441x2, which allDigits refuses. A missing x gives -1 and is
  // caught before left and mid are called.
  const qsizetype cross = text.indexOf(u'x');
  if (cross < 0 || !allDigits(QStringView(text).left(cross)) ||
      !allDigits(QStringView(text).mid(cross + 1))) {
    return refused(option, QStringLiteral("malformed size ") + quoted(text));
  }
  // Digits alone can still overflow an int: 99999999999x1 passes the test above, then toInt clears
  // its flag and the size is reported as out of range, not as malformed.
  bool widthOk = false;
  bool heightOk = false;
  const int width = QStringView(text).left(cross).toInt(&widthOk);
  const int height = QStringView(text).mid(cross + 1).toInt(&heightOk);
  const auto inRange = [](bool ok, int side) { return ok && side >= 1 && side <= kMaxSide; };
  if (!inRange(widthOk, width) || !inRange(heightOk, height)) {
    return refused(option,
                   QStringLiteral("size ") + quoted(text) + QStringLiteral(" out of range"));
  }
  options.run.size = {width, height};
  return {};
}

Result<void, Usage> parseOutput(const ValueOption& /*option*/, const QString& file,
                                Options& options) {
  // Both --output= and --output - end here. The accepted text is written out instead of taken from
  // the row, because it has to say why - is refused when --trace and --summary take it.
  if (file.isEmpty() || file == u'-') {
    return Usage{QStringLiteral("invalid PNG file ") + quoted(file),
                 QStringLiteral("a file name (the picture does not go to standard output)")};
  }
  options.output = file;
  return {};
}

Result<void, Usage> parseTrace(const ValueOption& option, const QString& file, Options& options) {
  if (file.isEmpty()) {
    return refused(option, QStringLiteral("invalid trace file ") + quoted(file));
  }
  options.trace = file;
  return {};
}

Result<void, Usage> parseThreads(const ValueOption& option, const QString& text, Options& options) {
  const std::optional<int> threads = integerOf(text);
  // The optional is tested first, so that the comparisons read a value that exists. Zero and
  // negative counts parse as integers and are refused by the lower bound.
  if (!threads || *threads < 1 || *threads > kMaxThreads) {
    return refused(option, QStringLiteral("invalid thread count ") + quoted(text));
  }
  options.run.threads = *threads;
  return {};
}

Result<void, Usage> parseResolution(const ValueOption& option, const QString& text,
                                    Options& options) {
  const ParsedNumber eps = parseNumberText(text);
  // The error is looked at before the value, so resolutionInRange sees numbers that parsed. By the
  // range in the help, 20 parses and is refused as out of range, while abc is refused as not a
  // number.
  if (eps.error != NumberError::None || !resolutionInRange(eps.value)) {
    return refused(option,
                   QStringLiteral("resolution ") + quoted(text) +
                       (eps.error == NumberError::NotANumber ? QStringLiteral(" is not a number")
                                                             : QStringLiteral(" out of range")));
  }
  options.run.resolution = eps.value;
  return {};
}

// What --prior takes for a problem of one's own (--problem, --model or --data).
constexpr const char* kProblemPriorAccepted =
    "P1LO:P1HI,P2LO:P2HI with LO < HI and finite bounds, e.g. 0:1,0:1";

// Has to run after --problem, --model and --data are stored, since their presence decides which
// bounds are allowed and which accepted text is shown. kReadOrder puts those three first, whatever
// order they were typed in.
Result<void, Usage> parsePrior(const ValueOption& option, const QString& text, Options& options) {
  // A problem's model is evaluated where it is defined; the built-in one
  // is written out by hand and divides by p2.
  const bool builtIn = !options.model && !options.data && !options.problemFile;
  // The reason is joined straight to the quoted text, so each one passed in starts with its own
  // space.
  const auto bad = [&](const char* why) {
    return Usage{QStringLiteral("prior ") + quoted(text) + QLatin1StringView(why),
                 QLatin1StringView(builtIn ? option.accepted : kProblemPriorAccepted)};
  };
  // For -2:8,0.01:3 this gives -2:8 and 0.01:3. QString::split keeps empty parts, so a trailing
  // comma makes a third side and the prior is refused as malformed.
  const QStringList sides = text.split(u',');
  std::array<double, 4> bounds{};
  if (sides.size() != 2) {
    return bad(" is malformed");
  }
  for (int side = 0; side < 2; ++side) {
    const QStringList ends = sides[side].split(u':');
    if (ends.size() != 2) {
      return bad(" is malformed");
    }
    for (int end = 0; end < 2; ++end) {
      const ParsedNumber bound = parseNumberText(ends[end]);
      if (bound.error == NumberError::NotANumber) {
        return bad(" is malformed");
      }
      // Checked bound by bound, so that an out-of-range bound is named
      // before a malformed one after it.
      if (bound.error == NumberError::OutOfRange || !priorBoundInRange(bound.value, builtIn)) {
        return bad(" out of range");
      }
      // The array holds the lower and upper bound of p1, then those of p2. In -2:8,0.01:3 the 0.01
      // is side 1, end 0 and lands at index 2, giving -2, 8, 0.01, 3.
      bounds[2 * side + end] = bound.value;
    }
  }
  const BoxBounds prior{bounds[0], bounds[1], bounds[2], bounds[3]};
  // Needs all four bounds, so it follows the loop. Null means no fault; otherwise the returned
  // text completes the message. The prior is stored after this test, so a refused one leaves
  // options as they were.
  if (const char* fault = priorShapeFault(prior, builtIn); fault != nullptr) {
    return bad(fault);
  }
  options.run.prior = prior;
  return {};
}

Result<void, Usage> parseRule(const ValueOption& option, const QString& rule, Options& options) {
  const std::optional<Counting> named = keywordFor(kRuleNames, rule);
  if (!named) {
    return refused(option, QStringLiteral("unknown rule ") + quoted(rule));
  }
  // The keyword names a Counting, while the run stores a rule; ruleOf makes the one from the
  // other.
  options.run.rule = ruleOf(*named);
  return {};
}

Result<void, Usage> parseRounding(const ValueOption& option, const QString& rounding,
                                  Options& options) {
  const std::optional<Rounding> named = keywordFor(kRoundingNames, rounding);
  if (!named) {
    return refused(option, QStringLiteral("unknown rounding ") + quoted(rounding));
  }
  options.run.rounding = *named;
  return {};
}

Result<void, Usage> parseSummary(const ValueOption& option, const QString& file, Options& options) {
  if (file.isEmpty()) {
    return refused(option, QStringLiteral("invalid summary file ") + quoted(file));
  }
  options.summary = file;
  return {};
}

Result<void, Usage> parseBoxes(const ValueOption& option, const QString& file, Options& options) {
  // The extension selects the export format, so a name without one of the two is refused. That
  // includes -, which the other text outputs accept for standard output.
  if (!endsWith(file, ".csv") && !endsWith(file, ".json")) {
    return refused(option, QStringLiteral("box file ") + quoted(file) +
                               QStringLiteral(" is neither .csv nor .json"));
  }
  options.boxes = file;
  return {};
}

Result<void, Usage> parseStopAfter(const ValueOption& option, const QString& text,
                                   Options& options) {
  // toLatin1 replaces characters outside Latin-1 by a question mark, which is why allDigits below
  // tests the original text and not these bytes.
  const QByteArray digits = text.toLatin1();
  const char* end = digits.constData() + digits.size();
  std::uint64_t k = 0;
  // from_chars covers the whole unsigned 64-bit range, which an int reader would not.
  // 18446744073709551615 is taken; one more sets result_out_of_range and is refused. Empty text is
  // left to allDigits.
  const auto [stop, error] = std::from_chars(digits.constData(), end, k);
  if (!allDigits(text) || error != std::errc() || stop != end) {
    return refused(option, QStringLiteral("invalid test count ") + quoted(text));
  }
  options.run.stopAfter = k;
  return {};
}

Result<void, Usage> parseModelOption(const ValueOption& option, const QString& text,
                                     Options& options) {
  // Trimming serves the test alone; the formula is stored as typed. It is parsed in
  // makeRunProblem, so a bad value of another option is reported before a syntax error in the
  // model.
  if (text.trimmed().isEmpty()) {
    return refused(option, QStringLiteral("empty model"));
  }
  options.model = text;
  return {};
}

Result<void, Usage> parseProblem(const ValueOption& option, const QString& file, Options& options) {
  if (file.isEmpty()) {
    return refused(option, QStringLiteral("invalid problem file ") + quoted(file));
  }
  // Keeps the name without opening the file. makeRunProblem reads it after the other values, so
  // that what was typed can be set against the file's defaults.
  options.problemFile = file;
  return {};
}

Result<void, Usage> parseData(const ValueOption& option, const QString& file, Options& options) {
  if (file.isEmpty()) {
    return refused(option, QStringLiteral("invalid data file ") + quoted(file));
  }
  options.data = file;
  return {};
}

Result<void, Usage> parseAnimate(const ValueOption& option, const QString& file, Options& options) {
  if (file.isEmpty() || file == u'-') {
    return refused(option, QStringLiteral("invalid GIF file ") + quoted(file));
  }
  options.animate = file;
  return {};
}

Result<void, Usage> parseFrames(const ValueOption& option, const QString& text, Options& options) {
  // The digit test comes first so that a sign is refused whatever integerOf would make of it. A
  // count too large for an int comes back empty and gets the same message as one out of range.
  const std::optional<int> frames = allDigits(text) ? integerOf(text) : std::nullopt;
  if (!frames || *frames < kMinFrames || *frames > kMaxFrames) {
    return refused(option, QStringLiteral("invalid frame count ") + quoted(text));
  }
  // Stays empty when the option is absent, which is how parseCommandLine recognises --frames
  // without --animate. A default filled in here would defeat that check.
  options.frames = *frames;
  return {};
}

constexpr ValueOption kProblem{
    "problem", "file",
    "Pave the problem of the JSON <file>: its model, measurements, prior and defaults for q, "
    "the rule, the resolution and the rounding; --model, --data, --prior and those options "
    "override it. Rounded outward unless the file or --rounding says.",
    "a problem file (JSON)", parseProblem};
// The accepted text is generated from kViewNames, the table parseView searches, so the names
// offered and the names taken agree. The rows for --rule and --rounding work the same way.
constexpr ValueOption kView{
    "view", "view",
    "Scenario: parameters (the paving of the parameter plane, default) or data (the "
    "measurements and the model curves of the feasible boxes).",
    kOrList<kViewNames>, parseView};
constexpr ValueOption kOutliers{
    "outliers", "q",
    "Number of outliers q (default 0): any 32-bit integer for the built-in problem, passed to "
    "the run as is; 0 to n for n measurements of --model or --data.",
    "a decimal integer in the 32-bit range", parseOutliers};
constexpr ValueOption kModel{
    "model", "expr",
    "Pave the model y = <expr> in t, p1 and p2 instead of the built-in one: numbers, + - * /, "
    "^ with an integer exponent, parentheses, exp log sqrt sqr abs sin cos (docs/models.md). "
    "Without --data, with the built-in measurements; rounded outward unless --rounding says.",
    "a formula in t, p1 and p2, e.g. '20*exp(-p1*t) - 8*exp(-p2*t)'", parseModelOption};
constexpr ValueOption kData{
    "data", "file",
    "Pave the measurements of the CSV <file> (header t,lower,upper, one measurement a row, "
    "# comments) instead of the built-in six; with the built-in model unless --model says.",
    "a CSV file: the header t,lower,upper, then rows of finite decimals with lower <= upper",
    parseData};
// The limits in both texts are typed by hand and have to match kMaxSide and the lower bound of 1
// in parseSize.
constexpr ValueOption kSize{"size", "WxH",
                            "Client area in pixels, each side 1 to 8192 (default 680x441).",
                            "WxH with each side from 1 to 8192, e.g. 680x441", parseSize};
constexpr ValueOption kOutput{"output", "file",
                              "Write the picture to <file> (not to -), as PNG, SVG or PDF by "
                              "its extension: .png, .svg or .pdf (PNG without one).",
                              "a file name", parseOutput};
constexpr ValueOption kTrace{"trace", "file",
                             "Write the trace of the drawing calls to <file>, or to standard "
                             "output for -.",
                             "a file name, or - for standard output", parseTrace};
constexpr ValueOption kThreads{"threads", "N",
                               "Threads that draw the data view's curves on the picture, 1 to "
                               "256; 1 draws them on the main thread alone (default: one per "
                               "core).",
                               "a whole number from 1 to 256", parseThreads};
constexpr ValueOption kResolutionOption{
    "resolution", "eps",
    "Boxes whose widest side is below <eps> are not tested but drawn as boundary, 0.0001 to "
    "10 (default 0.005).",
    kResolutionAccepted, parseResolution};
// The accepted text here is shown for the built-in problem. With --problem, --model or --data,
// parsePrior answers with kProblemPriorAccepted instead.
constexpr ValueOption kPriorOption{
    "prior", "p1lo:p1hi,p2lo:p2hi",
    "The prior box to pave (default -2:8,0.01:3); the parameter view frames it.",
    "P1LO:P1HI,P2LO:P2HI with LO < HI, P2LO > 0 and every bound within 1e6 (with --model or "
    "--data: any finite bounds with LO < HI), e.g. -2:8,0.01:3",
    parsePrior};
constexpr ValueOption kRule{
    "rule", "rule",
    "exactly (default): exactly q outliers; at-most: at most q, that is at least 6 - q "
    "predictions inside their measurements.",
    kOrList<kRuleNames>, parseRule};
constexpr ValueOption kRounding{
    "rounding", "mode",
    "nearest (default, as in the window): each bound rounded to nearest; outward: every bound "
    "rounded outward and every decimal enclosed, so that every verdict holds for the real "
    "numbers.",
    kOrList<kRoundingNames>, parseRounding};
constexpr ValueOption kSummary{
    "summary", "file",
    "Write the counts and areas of the paving as JSON to <file>, or to standard output for -.",
    "a file name, or - for standard output", parseSummary};
constexpr ValueOption kBoxes{"boxes", "file",
                             "Write every box of the paving, in paint order, to <file>: CSV for "
                             "a name ending in .csv, JSON for .json.",
                             "a file name ending in .csv or .json", parseBoxes};
// The upper limit in the accepted text is 2^64 - 1, the largest std::uint64_t, which is the type
// parseStopAfter reads into.
constexpr ValueOption kStopAfter{
    "stop-after", "K",
    "Stop the run after K tests and write what it has drawn and settled by then: the boxes "
    "painted so far, the curves of the boxes accepted so far; K at or past the run's number of "
    "tests gives the whole run.",
    "a whole number from 0 to 18446744073709551615", parseStopAfter};

// By the rule in the help, a run of 100 tests with a COUNT of 4 gives frames after 25, 50, 75 and
// 100 tests. Since the frames are themselves stopped runs, parseCommandLine refuses this option
// together with --stop-after.
constexpr ValueOption kAnimate{
    "animate", "file",
    "Write the view building up as an animated GIF to <file> (not to -): frame i of COUNT the "
    "run stopped after round(i x tests / COUNT) tests, the last the whole run, held for three "
    "seconds. With --figure every frame is the figure of its stopped run, its text not "
    "antialiased.",
    "a file name", parseAnimate};
constexpr ValueOption kFrames{"frames", "COUNT",
                              "Frames of the --animate GIF, 1 to 1000 (default 60).",
                              "a whole number from 1 to 1000", parseFrames};

// The table in the order of the help text.
constexpr const ValueOption* kValueOptions[] = {
    &kView,    &kOutliers, &kProblem,          &kModel,       &kData,    &kSize,
    &kOutput,  &kTrace,    &kResolutionOption, &kPriorOption, &kRule,    &kRounding,
    &kSummary, &kBoxes,    &kThreads,          &kStopAfter,   &kAnimate, &kFrames};
// The order in which the values are read, which decides the message when
// several are wrong.
constexpr const ValueOption* kReadOrder[] = {
    &kProblem,     &kModel,   &kData,     &kView,    &kOutliers,
    &kSize,        &kOutput,  &kTrace,    &kThreads, &kResolutionOption,
    &kPriorOption, &kRule,    &kRounding, &kSummary, &kBoxes,
    &kStopAfter,   &kAnimate, &kFrames};
// A flag takes no value, so it has no row in the table: it is registered on its own and read with
// isSet. The name is a constant because both places need the same spelling.
constexpr const char* kCertify = "certify";

// Kept by hand and shown for an unknown option. A new option has to be added here as well as to
// kValueOptions, which registers it, and to kReadOrder, without which its value would be accepted
// and then ignored.
constexpr const char* kAllOptions =
    "--view, --outliers, --problem, --model, --data, --size, --output, --trace, --threads, "
    "--resolution, "
    "--prior, --rule, "
    "--rounding, --summary, --boxes, --stop-after, --animate, --frames, --certify, --figure, "
    "--help, --version";

constexpr const char* kFigure = "figure";

// The text of the measurement file, or why it cannot be had.
Result<std::string, Usage> readData(const QString& name) {
  // Errors found on opening the file get the accepted text of --data, so they read like those
  // parseData gives for the name itself.
  const auto bad = [&](const QString& why) {
    return Usage{QStringLiteral("data file ") + quoted(name) + u' ' + why,
                 QLatin1StringView(kData.accepted)};
  };
  // encodeName turns the name into the bytes the file system uses, which readInputFile takes. The
  // limit is 16 x 1048576 = 16777216 bytes, the 16 MiB named in the message below.
  Result<std::string, InputError> read =
      readInputFile(QFile::encodeName(name).toStdString(), kMaxDataBytes);
  if (!read.ok()) {
    return read.error().kind == InputError::Kind::TooLarge
               ? bad(QStringLiteral("is larger than 16 MiB"))
               : bad(QStringLiteral("cannot be read: ") +
                     QString::fromLocal8Bit(read.error().reason.c_str()));
  }
  return std::move(read).value();
}

// The problem of --problem, --model and --data: each part from its option,
// else from the problem file, else the built-in problem's; the run's
// settings not given are the file's defaults, else a problem's.
Result<void, Usage> makeRunProblem(const GivenSettings& given, Options& options) {
  // Supplies whatever is not replaced further down. With --data alone, the model and the prior
  // still come from here.
  Problem base = builtInProblem();
  ProblemDefaults defaults;
  if (options.problemFile) {
    Result<ProblemFile> read = readProblemFile(*options.problemFile);
    if (!read.ok()) {
      // The reader's line names the file and says what is accepted.
      return Usage{QString::fromStdString(read.error().message), QString()};
    }
    ProblemFile file = std::move(read).value();
    base = std::move(file.problem);
    defaults = file.defaults;
  }
  // Members are moved out of base one at a time: the model here and the measurements below. The
  // prior and the name stay in place, because later steps still read them.
  Program model = std::move(base.model);
  if (options.model) {
    // A named local, since parseModel is given a view into these bytes.
    const QByteArray modelText = options.model->toUtf8();
    Result<Program> parsed = parseModel(std::string_view(modelText.constData(), modelText.size()));
    if (!parsed.ok()) {
      return Usage{QStringLiteral("--model ") + QString::fromStdString(parsed.error().message),
                   QLatin1StringView(kModel.accepted)};
    }
    model = std::move(parsed).value();
  }
  std::vector<Measurement> measurements = std::move(base.measurements);
  if (options.data) {
    Result<std::string, Usage> text = readData(*options.data);
    if (!text.ok()) {
      return text.error();
    }
    Result<std::vector<Measurement>> read = parseMeasurements(text.value());
    if (!read.ok()) {
      return Usage{QStringLiteral("--data ") + quoted(*options.data) + QStringLiteral(" ") +
                       QString::fromStdString(read.error().message),
                   QLatin1StringView(kData.accepted)};
    }
    measurements = std::move(read).value();
  }
  // Typed settings win, and given says which were typed. The values alone could not tell:
  // --outliers 0 equals the default, yet it has to override a file that asks for 1. This must
  // precede makeProblem, which needs the prior that comes out of the merge.
  options.run = withProblemDefaults(std::move(options.run), defaults, base.prior, given);
  const BoxBounds b = options.run.prior;
  const Prior prior{b.p1Inf, b.p1Sup, b.p2Inf, b.p2Sup};
  // The parts may come from three sources and meet here for the first time, so makeProblem can
  // refuse a combination even though each part was read without error.
  Result<Problem> problem = makeProblem(std::move(model), std::move(measurements), prior);
  if (!problem.ok()) {
    return Usage{QString::fromStdString(problem.error().message),
                 QLatin1StringView(kProblemPriorAccepted)};
  }
  Problem made = std::move(problem).value();
  // A model or measurements of the command line's make it another problem,
  // which the file's name would misname.
  if (!options.model && !options.data) {
    made.name = std::move(base.name);
  }
  // Shared and const, so the copy of options put into the returned Command shares this problem
  // instead of duplicating the model and the measurements. Without --problem, --model or --data
  // this function is not called and the parser leaves run.problem alone.
  options.run.problem = std::make_shared<const Problem>(std::move(made));
  return {};
}

QString longName(const ValueOption& option) {
  return QStringLiteral("--") + QLatin1StringView(option.name);
}

QString helpText(const QCommandLineParser& parser) {
  // Qt names the program after argv[0], or not at all without an
  // application object: the usage line is ours.
  QString text = parser.helpText();
  // Replaces the text up to the first line break, which is Qt's usage line, and leaves the break
  // itself in place.
  text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: sivia-render [options]"));
  return text + QStringLiteral(
                    "\nAt least one of --output, --trace, --summary, --boxes and --animate is\n"
                    "required; a run that only summarises or exports draws nothing. With\n"
                    "--summary, --boxes or --certify a short readable summary goes to standard\n"
                    "error, never into a trace or JSON.\n"
                    "A trace has one line per drawing call: a few for each box of the\n"
                    "parameters view; in the data view a curve of 10001 samples, two calls\n"
                    "each, for every test that finds a box feasible, which can come to\n"
                    "gigabytes.\n"
                    "A regular file (or the file a symlink names) is written to a temporary\n"
                    "file beside it and put in place once every output is complete: a run that\n"
                    "fails, or is cut short by a signal, replaces none of its files and leaves\n"
                    "no temporary file. A file this user may not write is refused, and so is\n"
                    "one in a folder that takes no new file: '--output /dev/stdout > FILE'\n"
                    "writes it in place instead. A pipe, a device, /dev/stdout or /dev/fd/N is\n"
                    "written in place. Two options naming the same file are refused.\n"
                    "Exit status: 0 done, 1 a file could not be written or a figure's font not\n"
                    "loaded, 2 bad command line, 3 --certify did not confirm every verdict: every\n"
                    "output is written, the unconfirmed boxes marked in the picture and the box\n"
                    "export and counted as boundary in the certified bounds of the summary.\n");
}

}  // namespace

// Escapes nothing: an empty text shows as two quotes side by side, which keeps an empty file name
// visible in a message.
QString quoted(const QString& text) {
  return u'\'' + text + u'\'';
}

// Expects the program's name as args[0], as QCommandLineParser does, so the searches below start
// at 1 or ask for more than one argument. Failures come back as a Usage; nothing is printed here
// and the process is not ended.
Result<Command, Usage> parseCommandLine(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Runs one scenario of the set-inversion demo off screen and writes the\n"
      "picture, the trace of its drawing calls, what the paving found, or several."));
  const QCommandLineOption help = parser.addHelpOption();
  parser.addOption(QCommandLineOption(
      QString::fromLatin1(kFigure),
      QStringLiteral("Frame the picture (and every --animate frame) as a figure: axes with "
                     "ticks and labels, a title, a legend and a caption with the run's "
                     "summary.")));
  const QCommandLineOption version = parser.addVersionOption();
  for (const ValueOption* option : kValueOptions) {
    parser.addOption(QCommandLineOption(QString::fromLatin1(option->name),
                                        QString::fromUtf8(option->description),
                                        QString::fromLatin1(option->valueName)));
  }
  parser.addOption(QCommandLineOption(
      QString::fromLatin1(kCertify),
      QStringLiteral("Re-check every verdict with rigorous outward-rounded interval arithmetic "
                     "(MPFI); the result goes into the summary, the box export and the figure, "
                     "and every box (data view: curve) not confirmed is drawn in fuchsia. Exit "
                     "status 3 when a verdict is not confirmed.")));

  // parse reports failure and returns, whereas process would print and exit on its own, leaving no
  // chance to word the error as below.
  if (!parser.parse(args)) {
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
      const QString& name = unknown.first();
      QString dashed = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
      // Qt reads -platform as -p -l -a ...: the word is what was typed.
      for (qsizetype i = 1; name.size() == 1 && i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1StringView("--")) {
          break;
        }
        // Looks for the cluster of short options that holds the reported letter. For -platform Qt
        // reports p, found at index 1, and the message names -platform. A bare -p is too short to
        // match and is already spelled right; words with two dashes are long options and are
        // passed over.
        if (arg.size() > 2 && arg[0] == u'-' && arg[1] != u'-' && arg.indexOf(name) > 0) {
          // Drops a value attached with an equals sign, so -platform=offscreen is reported as
          // -platform.
          dashed = arg.section(u'=', 0, 0);
          break;
        }
      }
      return Usage{QStringLiteral("unknown option ") + quoted(dashed),
                   QLatin1StringView(kAllOptions)};
    }
    // A value option takes whatever follows it, so a value can only be
    // missing after the last argument.
    for (const ValueOption* option : kValueOptions) {
      // The size test keeps last() from reading an empty list and from taking the program's own
      // name for an option.
      if (args.size() > 1 && args.last() == longName(*option)) {
        return Usage{QStringLiteral("missing value after ") + quoted(longName(*option)),
                     QLatin1StringView(option->accepted)};
      }
    }
    // What is left is worded by Qt as a sentence. Without its full stop and initial capital it
    // fits the style of the other messages: --certify=1 gives "unexpected value after
    // '--certify'".
    QString problem = parser.errorText();
    if (problem.endsWith(u'.')) {
      problem.chop(1);
    }
    if (!problem.isEmpty()) {
      problem[0] = problem[0].toLower();
    }
    return Usage{problem, QLatin1StringView(kAllOptions)};
  }

  // --help-all comes with addHelpOption; there are no Qt options to add.
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    // Comes before the values are read, so --help with a bad --size still shows the help. An
    // unknown option or a missing value has been refused by then.
    return Command{Options(), helpText(parser)};
  }
  if (parser.isSet(version)) {
    return Command{Options(),
                   QLatin1StringView(kProgram) + u' ' + QLatin1StringView(SIVIA_VERSION) + u'\n'};
  }

  if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
    return Usage{QStringLiteral("unexpected argument ") + quoted(extra.first()),
                 QStringLiteral("options only (see --help)")};
  }
  for (const ValueOption* option : kValueOptions) {
    // parser.value would return the last of several and drop the others without a word. The flags
    // are not in this table, so giving --certify twice is accepted.
    if (parser.values(QString::fromLatin1(option->name)).size() > 1) {
      return Usage{quoted(longName(*option)) + QStringLiteral(" given more than once"),
                   QStringLiteral("each option once")};
    }
  }

  Options options;
  for (const ValueOption* option : kReadOrder) {
    const QString name = QString::fromLatin1(option->name);
    if (!parser.isSet(name)) {
      continue;
    }
    // Stops at the first refusal, so one message is given, for the option that comes first in
    // kReadOrder and not the one typed first.
    if (Result<void, Usage> read = option->parse(*option, parser.value(name), options);
        !read.ok()) {
      return read.error();
    }
  }
  if (options.model || options.data || options.problemFile) {
    // Asks the parser, not options, because the run's fields hold a value whether or not the user
    // typed one.
    const auto given = [&](const char* name) { return parser.isSet(QLatin1StringView(name)); };
    Result<void, Usage> made =
        makeRunProblem(GivenSettings{given("outliers"), given("rule"), given("resolution"),
                                     given("prior"), given("rounding")},
                       options);
    if (!made.ok()) {
      return made.error();
    }
  }
  // The rules every front-end applies to the run it starts: the depth
  // bound, q against the problem's measurements, ...
  if (const Result<void, RunRefusal> checked = checkRun(options.run); !checked.ok()) {
    return Usage{QString::fromStdString(checked.error().problem),
                 QString::fromStdString(checked.error().accepted)};
  }
  options.certify = parser.isSet(QString::fromLatin1(kCertify));
  // Follows checkRun, so a run that is refused is reported before a missing output.
  if (!options.output && !options.trace && !options.summary && !options.boxes && !options.animate) {
    return Usage{QStringLiteral("no output given"),
                 QStringLiteral("--output FILE, --trace FILE, --summary FILE, --boxes FILE, "
                                "--animate FILE, or several")};
  }
  options.figure = parser.isSet(QString::fromLatin1(kFigure));
  // A figure frames a picture, so a trace, a summary or a box export alone does not satisfy it.
  // The animation does, as its frames can be framed too.
  if (options.figure && !options.output && !options.animate) {
    return Usage{QStringLiteral("--figure without --output or --animate"),
                 QStringLiteral("--figure with --output FILE or --animate FILE")};
  }
  if (options.frames && !options.animate) {
    return Usage{QStringLiteral("--frames without --animate"),
                 QStringLiteral("--frames with --animate FILE")};
  }
  if (options.animate) {
    // Its frames are the stopped runs.
    if (options.run.stopAfter) {
      return Usage{QStringLiteral("--animate with --stop-after"),
                   QStringLiteral("--animate of the whole run, without --stop-after")};
    }
  }
  // The empty second member marks a command to run; the help and version returns above put their
  // text there, beside default options.
  return Command{options, std::nullopt};
}
