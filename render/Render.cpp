#include "render/Render.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QImage>

#include "certify/Certify.h"
#include "certify/Marks.h"
#include "estimator/Request.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "figure/Application.h"
#include "figure/Figure.h"
#include "figure/Picture.h"
#include "interval/Box.h"
#include "output/OutputDevice.h"
#include "output/OutputFile.h"
#include "platform/Colors.h"
#include "platform/NumberText.h"
#include "platform/RasterCanvas.h"
#include "platform/StrToInt.h"
#include "platform/Surface.h"
#include "platform/TeeCanvas.h"
#include "platform/TraceCanvas.h"
#include "results/BoxExport.h"
#include "results/ResultsJson.h"
#include "results/Summary.h"

namespace {

constexpr const char* kProgram = "sivia-render";
constexpr int kMaxSide = 8192;
constexpr double kMinResolution = 1e-4;
constexpr double kMaxResolution = 10;
constexpr double kMaxPriorBound = 1e6;
constexpr double kMaxResolutionsPerSide = 1e5;
constexpr double kRatioTolerance = 1e-12;  // relative; the inputs' rounding is ~1e-16
constexpr int kMaxThreads = 256;

struct Options {
  RunRequest run;  // the defaults are the window's
  std::optional<QString> output;
  std::optional<QString> trace;    // "-" is standard output
  std::optional<QString> summary;  // JSON; "-" is standard output
  std::optional<QString> boxes;    // .csv or .json
  bool certify = false;
  bool figure = false;
  int threads = 0;  // 0: one per core
};

struct ValueOption {
  const char* name;
  const char* valueName;
  const char* description;
  const char* accepted;  // ends the error line for a bad or missing value
};

constexpr ValueOption kView{
    "view", "view",
    "Scenario: parameters (the paving of the parameter plane, default) or data (the "
    "measurements and the model curves of the feasible boxes).",
    "parameters or data"};
constexpr ValueOption kOutliers{
    "outliers", "q",
    "Number of outliers q, any 32-bit integer, passed to the run as is (default 0).",
    "a decimal integer in the 32-bit range"};
constexpr ValueOption kSize{"size", "WxH",
                            "Client area in pixels, each side 1 to 8192 (default 680x441).",
                            "WxH with each side from 1 to 8192, e.g. 680x441"};
constexpr ValueOption kOutput{"output", "file",
                              "Write the picture to <file> (not to -), as PNG, SVG or PDF by "
                              "its extension: .png, .svg or .pdf (PNG without one).",
                              "a file name"};
constexpr ValueOption kTrace{"trace", "file",
                             "Write the trace of the drawing calls to <file>, or to standard "
                             "output for -.",
                             "a file name, or - for standard output"};
constexpr ValueOption kThreads{"threads", "N",
                               "Threads that draw the data view's curves on the picture, 1 to "
                               "256; 1 draws them on the main thread alone (default: one per "
                               "core).",
                               "a whole number from 1 to 256"};
constexpr ValueOption kResolutionOption{
    "resolution", "eps",
    "Boxes whose widest side is below <eps> are not tested but drawn as boundary, 0.0001 to "
    "10 (default 0.005).",
    "a number from 0.0001 to 10, e.g. 0.02"};
constexpr ValueOption kPriorOption{
    "prior", "p1lo:p1hi,p2lo:p2hi",
    "The prior box to pave (default -2:8,0.01:3); the parameter view frames it.",
    "P1LO:P1HI,P2LO:P2HI with LO < HI, P2LO > 0 and every bound within 1e6, e.g. -2:8,0.01:3"};
constexpr ValueOption kRule{
    "rule", "rule",
    "exactly (default): exactly q outliers; at-most: at most q, that is at least 6 - q "
    "predictions inside their measurements.",
    "exactly or at-most"};
constexpr ValueOption kRounding{
    "rounding", "mode",
    "nearest (default, as in the window): each bound rounded to nearest; outward: every bound "
    "rounded outward and every decimal enclosed, so that every verdict holds for the real "
    "numbers.",
    "nearest or outward"};
constexpr ValueOption kSummary{
    "summary", "file",
    "Write the counts and areas of the paving as JSON to <file>, or to standard output for -.",
    "a file name, or - for standard output"};
constexpr ValueOption kBoxes{"boxes", "file",
                             "Write every box of the paving, in paint order, to <file>: CSV for "
                             "a name ending in .csv, JSON for .json.",
                             "a file name ending in .csv or .json"};
constexpr const ValueOption* kValueOptions[] = {
    &kView,        &kOutliers, &kSize,     &kOutput,  &kTrace, &kResolutionOption,
    &kPriorOption, &kRule,     &kRounding, &kSummary, &kBoxes, &kThreads};
constexpr const char* kCertify = "certify";

constexpr const char* kAllOptions =
    "--view, --outliers, --size, --output, --trace, --threads, --resolution, --prior, --rule, "
    "--rounding, --summary, --boxes, --certify, --figure, --help, --version";

constexpr const char* kFigure = "figure";

// Anything that stops the program before or instead of a run: the status.
using Parsed = std::variant<Options, int>;

void report(std::FILE* err, const QString& line) {
  std::fprintf(err, "%s: %s\n", kProgram, line.toUtf8().constData());
}

int badUsage(std::FILE* err, const QString& problem, const QString& accepted) {
  report(err, problem + QStringLiteral("; accepted: ") + accepted);
  return kRenderBadUsage;
}

QString quoted(const QString& text) {
  return u'\'' + text + u'\'';
}

QString longName(const ValueOption& option) {
  return QStringLiteral("--") + QLatin1StringView(option.name);
}

bool allDigits(QStringView text) {
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits, 'x', digits, and nothing else; the side range is checked apart so
// the message can tell a typo from a size out of range.
Parsed parseSize(std::FILE* err, const QString& text, Options& options) {
  const qsizetype cross = text.indexOf(u'x');
  if (cross < 0 || !allDigits(QStringView(text).left(cross)) ||
      !allDigits(QStringView(text).mid(cross + 1))) {
    return badUsage(err, QStringLiteral("malformed size ") + quoted(text),
                    QLatin1StringView(kSize.accepted));
  }
  bool widthOk = false;
  bool heightOk = false;
  const int width = QStringView(text).left(cross).toInt(&widthOk);
  const int height = QStringView(text).mid(cross + 1).toInt(&heightOk);
  const auto inRange = [](bool ok, int side) { return ok && side >= 1 && side <= kMaxSide; };
  if (!inRange(widthOk, width) || !inRange(heightOk, height)) {
    return badUsage(err, QStringLiteral("size ") + quoted(text) + QStringLiteral(" out of range"),
                    QLatin1StringView(kSize.accepted));
  }
  options.run.size = {width, height};
  return options;
}

ParsedNumber parseNumberText(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  return parseNumber(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

Parsed parseResolution(std::FILE* err, const QString& text, Options& options) {
  const ParsedNumber eps = parseNumberText(text);
  if (eps.error != NumberError::None ||
      !(eps.value >= kMinResolution && eps.value <= kMaxResolution)) {
    return badUsage(err,
                    QStringLiteral("resolution ") + quoted(text) +
                        (eps.error == NumberError::NotANumber ? QStringLiteral(" is not a number")
                                                              : QStringLiteral(" out of range")),
                    QLatin1StringView(kResolutionOption.accepted));
  }
  options.run.resolution = eps.value;
  return options;
}

Parsed parsePrior(std::FILE* err, const QString& text, Options& options) {
  const auto bad = [&](const char* why) {
    return badUsage(err, QStringLiteral("prior ") + quoted(text) + QLatin1StringView(why),
                    QLatin1StringView(kPriorOption.accepted));
  };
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
      if (bound.error == NumberError::OutOfRange || std::fabs(bound.value) > kMaxPriorBound) {
        return bad(" out of range");
      }
      bounds[2 * side + end] = bound.value;
    }
  }
  if (!(bounds[0] < bounds[1]) || !(bounds[2] < bounds[3])) {
    return bad(" has an empty side");
  }
  if (!(bounds[2] > 0)) {
    return bad(" reaches p2 <= 0, where the model divides by p2");
  }
  options.run.prior = BoxBounds{bounds[0], bounds[1], bounds[2], bounds[3]};
  return options;
}

bool endsWith(const QString& name, const char* suffix) {
  return name.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive);
}

QString helpText(const QCommandLineParser& parser) {
  // Qt names the program after argv[0], or not at all without an
  // application object: the usage line is ours.
  QString text = parser.helpText();
  text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: sivia-render [options]"));
  return text + QStringLiteral(
                    "\nAt least one of --output, --trace, --summary and --boxes is required; a\n"
                    "run that only summarises or exports draws nothing. With --summary, --boxes\n"
                    "or --certify a short readable summary goes to standard error, never into\n"
                    "a trace or JSON.\n"
                    "A trace has one line per drawing call, about 20 bytes. The parameters view\n"
                    "takes about 80 bytes a box, a few megabytes. The data view draws a curve of\n"
                    "10001 samples, two calls each, for every test that finds a box feasible:\n"
                    "430 kB a curve, 0.9 GB for --outliers 2 and 3.2 GB for --outliers 4 at the\n"
                    "default resolution, 159 GB for --outliers 4 at --resolution 0.0001.\n"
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

int writeText(int out, std::FILE* err, const QString& text);

// The option's value when it was given.
std::optional<QString> valueOf(const QCommandLineParser& parser, const ValueOption& option) {
  const QString name = QString::fromLatin1(option.name);
  return parser.isSet(name) ? std::optional<QString>(parser.value(name)) : std::nullopt;
}

Parsed parse(const QStringList& args, int out, std::FILE* err) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Runs one scenario of the set-inversion demo off screen and writes the\n"
      "picture, the trace of its drawing calls, what the paving found, or several."));
  const QCommandLineOption help = parser.addHelpOption();
  parser.addOption(QCommandLineOption(
      QString::fromLatin1(kFigure),
      QStringLiteral("Frame the picture as a figure: axes with ticks and labels, a title, a "
                     "legend and a caption with the run's summary.")));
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
        if (arg.size() > 2 && arg[0] == u'-' && arg[1] != u'-' && arg.indexOf(name) > 0) {
          dashed = arg.section(u'=', 0, 0);
          break;
        }
      }
      return badUsage(err, QStringLiteral("unknown option ") + quoted(dashed),
                      QLatin1StringView(kAllOptions));
    }
    // A value option takes whatever follows it, so a value can only be
    // missing after the last argument.
    for (const ValueOption* option : kValueOptions) {
      if (args.size() > 1 && args.last() == longName(*option)) {
        return badUsage(err, QStringLiteral("missing value after ") + quoted(longName(*option)),
                        QLatin1StringView(option->accepted));
      }
    }
    QString problem = parser.errorText();
    if (problem.endsWith(u'.')) {
      problem.chop(1);
    }
    if (!problem.isEmpty()) {
      problem[0] = problem[0].toLower();
    }
    return badUsage(err, problem, QLatin1StringView(kAllOptions));
  }

  // --help-all comes with addHelpOption; there are no Qt options to add.
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    return writeText(out, err, helpText(parser));
  }
  if (parser.isSet(version)) {
    return writeText(out, err,
                     QLatin1StringView(kProgram) + u' ' + QLatin1StringView(SIVIA_VERSION) + u'\n');
  }

  if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
    return badUsage(err, QStringLiteral("unexpected argument ") + quoted(extra.first()),
                    QStringLiteral("options only (see --help)"));
  }
  for (const ValueOption* option : kValueOptions) {
    if (parser.values(QString::fromLatin1(option->name)).size() > 1) {
      return badUsage(err, quoted(longName(*option)) + QStringLiteral(" given more than once"),
                      QStringLiteral("each option once"));
    }
  }

  Options options;
  if (const std::optional<QString> given = valueOf(parser, kView)) {
    const QString& view = *given;
    if (view == QLatin1StringView("parameters")) {
      options.run.view = View::Parameters;
    } else if (view == QLatin1StringView("data")) {
      options.run.view = View::Data;
    } else {
      return badUsage(err, QStringLiteral("unknown view ") + quoted(view),
                      QLatin1StringView(kView.accepted));
    }
  }
  if (const std::optional<QString> given = valueOf(parser, kOutliers)) {
    const QString& text = *given;
    const QByteArray utf8 = text.toUtf8();
    const std::optional<int> q = tryStrToInt(std::string_view(utf8.constData(), utf8.size()));
    if (!q) {
      return badUsage(
          err,
          QStringLiteral("outlier count ") + quoted(text) + QStringLiteral(" is not an integer"),
          QLatin1StringView(kOutliers.accepted));
    }
    options.run.q = *q;
  }
  if (const std::optional<QString> given = valueOf(parser, kSize)) {
    if (Parsed sized = parseSize(err, *given, options); std::holds_alternative<int>(sized)) {
      return sized;
    }
  }
  if (const std::optional<QString> given = valueOf(parser, kOutput)) {
    const QString& file = *given;
    if (file.isEmpty() || file == u'-') {
      return badUsage(err, QStringLiteral("invalid PNG file ") + quoted(file),
                      QStringLiteral("a file name (the picture does not go to standard output)"));
    }
    options.output = file;
  }
  if (const std::optional<QString> given = valueOf(parser, kTrace)) {
    const QString& file = *given;
    if (file.isEmpty()) {
      return badUsage(err, QStringLiteral("invalid trace file ") + quoted(file),
                      QLatin1StringView(kTrace.accepted));
    }
    options.trace = file;
  }
  if (const std::optional<QString> given = valueOf(parser, kThreads)) {
    const QString& text = *given;
    const QByteArray utf8 = text.toUtf8();
    const std::optional<int> threads = tryStrToInt(std::string_view(utf8.constData(), utf8.size()));
    if (!threads || *threads < 1 || *threads > kMaxThreads) {
      return badUsage(err, QStringLiteral("invalid thread count ") + quoted(text),
                      QLatin1StringView(kThreads.accepted));
    }
    options.run.threads = *threads;
  }
  if (const std::optional<QString> given = valueOf(parser, kResolutionOption)) {
    if (Parsed parsed = parseResolution(err, *given, options);
        std::holds_alternative<int>(parsed)) {
      return parsed;
    }
  }
  if (const std::optional<QString> given = valueOf(parser, kPriorOption)) {
    if (Parsed parsed = parsePrior(err, *given, options); std::holds_alternative<int>(parsed)) {
      return parsed;
    }
  }
  if (const std::optional<QString> given = valueOf(parser, kRule)) {
    const QString& rule = *given;
    if (rule == QLatin1StringView("exactly")) {
      options.run.rule = Rule::Exactly;
    } else if (rule == QLatin1StringView("at-most")) {
      options.run.rule = Rule::AtMost;
    } else {
      return badUsage(err, QStringLiteral("unknown rule ") + quoted(rule),
                      QLatin1StringView(kRule.accepted));
    }
  }
  if (const std::optional<QString> given = valueOf(parser, kRounding)) {
    const QString& rounding = *given;
    if (rounding == QLatin1StringView("nearest")) {
      options.run.rounding = Rounding::Nearest;
    } else if (rounding == QLatin1StringView("outward")) {
      options.run.rounding = Rounding::Outward;
    } else {
      return badUsage(err, QStringLiteral("unknown rounding ") + quoted(rounding),
                      QLatin1StringView(kRounding.accepted));
    }
  }
  if (const std::optional<QString> given = valueOf(parser, kSummary)) {
    const QString& file = *given;
    if (file.isEmpty()) {
      return badUsage(err, QStringLiteral("invalid summary file ") + quoted(file),
                      QLatin1StringView(kSummary.accepted));
    }
    options.summary = file;
  }
  if (const std::optional<QString> given = valueOf(parser, kBoxes)) {
    const QString& file = *given;
    if (!endsWith(file, ".csv") && !endsWith(file, ".json")) {
      return badUsage(
          err,
          QStringLiteral("box file ") + quoted(file) + QStringLiteral(" is neither .csv nor .json"),
          QLatin1StringView(kBoxes.accepted));
    }
    options.boxes = file;
  }
  // Bounds the paving's depth: a side of a million resolutions would bisect
  // for ever and keep every box. The bounds and the resolution are decimals
  // rounded to doubles, so a ratio at the limit in decimal (30 / 0.0003) may
  // come out a few ulps above it: that is still the limit.
  const BoxBounds prior = options.run.prior;
  if (std::max(prior.p1Sup - prior.p1Inf, prior.p2Sup - prior.p2Inf) / options.run.resolution >
      kMaxResolutionsPerSide * (1 + kRatioTolerance)) {
    return badUsage(err,
                    QStringLiteral("resolution %1 too fine for the prior")
                        .arg(QString::fromStdString(numberText(options.run.resolution))),
                    QStringLiteral("at most 100000 resolutions along each side of the prior"));
  }
  options.certify = parser.isSet(QString::fromLatin1(kCertify));
  if (!options.output && !options.trace && !options.summary && !options.boxes) {
    return badUsage(err, QStringLiteral("no output given"),
                    QStringLiteral("--output FILE, --trace FILE, --summary FILE, --boxes FILE, "
                                   "or several"));
  }
  options.figure = parser.isSet(QString::fromLatin1(kFigure));
  if (options.figure && !options.output) {
    return badUsage(err, QStringLiteral("--figure without --output"),
                    QStringLiteral("--figure with --output FILE"));
  }
  return options;
}

// The trace's bytes into its output, whose errno tells why a write failed.
class OutputSink final : public TraceSink {
 public:
  explicit OutputSink(OutputFile& file) noexcept : file_(file) {}
  bool write(const char* data, std::size_t size) override { return file_.write(data, size); }

 private:
  OutputFile& file_;
};

// One line on a terminal's standard error, rewritten in place, once a run
// has taken a second; nothing on anything else.
class Progress {
 public:
  explicit Progress(std::FILE* err) : err_(err), terminal_(::isatty(::fileno(err)) != 0) {}
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress() { finish(); }

  void attach(RunRecord& record) {
    if (terminal_) {
      record.progress = [this](const RunRecord& r) { show(r); };
    }
  }

  void show(const RunRecord& record) {
    const double seconds = elapsed();
    if (seconds < 1) {
      return;
    }
    const double area =
        (record.prior.p1Sup - record.prior.p1Inf) * (record.prior.p2Sup - record.prior.p2Inf);
    std::fprintf(err_, "\r%s: paving %3.0f%%, %llu tests, %.0f s", kProgram,
                 100 * std::min(1.0, record.settledArea / area),
                 static_cast<unsigned long long>(record.tests), seconds);
    std::fflush(err_);
    shown_ = true;
  }

  // The certification's progress on the same line, for a terminal; none
  // for anything else.
  [[nodiscard]] CertifyProgress certifying() {
    if (!terminal_) {
      return {};
    }
    return [this](std::size_t checked, std::size_t total) {
      const double seconds = elapsed();
      if (seconds < 1) {
        return;
      }
      // Whole percents, rounded down: 100% only once all are checked.
      const double percent =
          total == 0
              ? 100.0
              : std::floor(100.0 * static_cast<double>(checked) / static_cast<double>(total));
      std::fprintf(err_, "\r%s: certifying %3.0f%%, %llu of %llu tests, %.0f s", kProgram, percent,
                   static_cast<unsigned long long>(checked), static_cast<unsigned long long>(total),
                   seconds);
      std::fflush(err_);
      shown_ = true;
    };
  }

  // Clears the line, so that what follows starts on an empty one.
  void finish() {
    if (shown_) {
      std::fprintf(err_, "\r\033[K");
      std::fflush(err_);
      shown_ = false;
    }
  }

 private:
  std::FILE* err_;
  bool terminal_;
  bool shown_ = false;
  [[nodiscard]] double elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The run's certification, made once when first asked for; empty without
// --certify.
using CertificationOf = std::function<const Certification*()>;

// One run of the chosen view on the picture, the trace, or both at once;
// with neither, the paving alone, drawing nothing. With a certification, the
// boxes and curves it did not confirm are marked after the run. False when
// the trace could not be written.
bool draw(const Options& options, TCanvas* picture, OutputFile* traceFile, RunRecord& record,
          const CertificationOf& certification,
          const decltype(RunOutputs::threadsShort)& threadsShort) {
  RunOutputs outputs;
  outputs.threadsShort = threadsShort;
  // A run that keeps no boxes and shows no progress records nothing: the
  // picture alone needs no more memory than the picture.
  outputs.record = record.keepBoxes || record.progress ? &record : nullptr;
  if (picture == nullptr && traceFile == nullptr) {
    // The paving does not depend on the mode; the record keeps the view.
    runSivia(PlotFrame(), options.run, ModeNone, outputs);
    return true;
  }

  std::optional<OutputSink> sink;
  std::optional<TraceCanvas> tracer;
  if (traceFile != nullptr) {
    tracer.emplace(sink.emplace(*traceFile));
  }
  std::optional<TeeCanvas> tee;
  TCanvas* canvas = nullptr;
  if (picture != nullptr && tracer) {
    canvas = &tee.emplace(*picture, *tracer);
  } else if (picture != nullptr) {
    canvas = picture;
  } else {
    canvas = &*tracer;
  }

  OffscreenSurface surface(*canvas, options.run.size.width, options.run.size.height);
  runView(surface, options.run, outputs);
  if (certification) {
    drawUnconfirmed(options.run.view, surface, boxOf(options.run.prior), record, *certification());
  }

  if (!tracer) {
    return true;
  }
  tracer->flush();
  return tracer->ok();
}

int writeFailed(std::FILE* err, const OutputFile& file) {
  report(err, QString::fromLocal8Bit(file.errorMessage()));
  return kRenderWriteFailed;
}

// An output named on the command line, with the option that named it.
struct NamedOutput {
  const char* option;
  OutputFile* file;
};

// Two options naming one file would have the second write destroy the
// first: refused by identity, through symlinks and hard links alike.
std::optional<int> refuseSameFile(std::FILE* err, const std::vector<NamedOutput>& outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (outputs[i].file->identity() == outputs[j].file->identity()) {
        const auto name = [](const NamedOutput& o) {
          return QLatin1StringView(o.option) + u' ' +
                 (o.file->path() == "-" ? QStringLiteral("-")
                                        : quoted(QString::fromLocal8Bit(o.file->path())));
        };
        return badUsage(err,
                        name(outputs[i]) + QStringLiteral(" and ") + name(outputs[j]) +
                            QStringLiteral(" are the same file"),
                        QStringLiteral("two different files"));
      }
    }
  }
  return std::nullopt;
}

// The bytes of one result, written whole into its output.
bool writeBytes(OutputFile& file, const QByteArray& bytes) {
  return file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

int render(const Options& options, int out, std::FILE* err) {
  std::optional<OutputFile> png;
  std::optional<OutputFile> trace;
  std::optional<OutputFile> summaryFile;
  std::optional<OutputFile> boxesFile;
  std::vector<NamedOutput> outputs;
  const auto name = [&](const char* option, const std::optional<QString>& path,
                        std::optional<OutputFile>& file) {
    if (path) {
      outputs.push_back({option, &file.emplace(QFile::encodeName(*path).toStdString(), out)});
    }
  };
  name("--output", options.output, png);
  name("--trace", options.trace, trace);
  name("--summary", options.summary, summaryFile);
  name("--boxes", options.boxes, boxesFile);
  // Everything is resolved, checked and opened before the run, so that a bad
  // target costs no paving; nothing is committed before all is complete.
  for (const NamedOutput& output : outputs) {
    if (!output.file->resolve()) {
      return writeFailed(err, *output.file);
    }
  }
  if (const std::optional<int> refused = refuseSameFile(err, outputs)) {
    return *refused;
  }
  // After the same-file check, which speaks of the files whatever their
  // names; before anything is opened.
  PictureFormat format = PictureFormat::Png;
  if (options.output) {
    const std::optional<PictureFormat> named = pictureFormatOf(*options.output);
    if (!named) {
      return badUsage(err, QStringLiteral("unknown picture format of ") + quoted(*options.output),
                      QLatin1StringView(kPictureExtensions));
    }
    format = *named;
  }
  // A figure's font is the run's to have, not the file's: said as such, and
  // before the paving and any output.
  if (options.figure) {
    QString problem;
    if (loadFigureFont(&problem).isEmpty()) {
      report(err, QStringLiteral("cannot draw the figure: ") + problem);
      return kRenderWriteFailed;
    }
  }
  for (const NamedOutput& output : outputs) {
    if (!output.file->open()) {
      return writeFailed(err, *output.file);
    }
  }

  RunRecord record;
  Progress progress(err);
  record.keepBoxes = options.summary || options.boxes || options.certify || options.figure;
  progress.attach(record);
  // Fewer threads draw the same picture: said once, and the run goes on.
  const auto threadsShort = [&](int started, int wanted, std::error_code why) {
    progress.finish();
    report(err, QStringLiteral("could start only %1 of %2 drawing threads (%3); drawing with %1")
                    .arg(started)
                    .arg(wanted)
                    .arg(QString::fromLocal8Bit(why.message())));
  };
  // Asked for by the marks and the figure's caption after the run, or
  // after the outputs are drawn.
  std::optional<Certification> certification;
  CertificationOf certified;
  if (options.certify) {
    certified = [&]() -> const Certification* {
      if (!certification) {
        // On a line of its own, after the paving's.
        progress.finish();
        certification = certify(record, builtInMeasurements(), progress.certifying());
        progress.finish();
      }
      return &*certification;
    };
  }
  if (!png) {
    const bool traced =
        draw(options, nullptr, trace ? &*trace : nullptr, record, certified, threadsShort);
    progress.finish();
    if (!traced) {
      return writeFailed(err, *trace);
    }
  } else {
    // The picture's bytes go out as the run draws (SVG, PDF) or after it.
    FigureRun figure;
    figure.record = &record;
    figure.certification = certified;
    bool ran = false;
    bool traced = false;
    OutputDevice device(*png);
    const QString problem = writePicture(
        device, viewPicture(options.run, format, options.figure, figure), [&](TCanvas& canvas) {
          ran = true;
          traced =
              draw(options, &canvas, trace ? &*trace : nullptr, record, certified, threadsShort);
          progress.finish();
        });
    if (ran && !traced) {
      return writeFailed(err, *trace);
    }
    if (!problem.isEmpty()) {
      if (png->error() != 0) {
        return writeFailed(err, *png);
      }
      report(err, QStringLiteral("cannot write '%1': %2").arg(*options.output, problem));
      return kRenderWriteFailed;
    }
  }

  const RunSummary summary = summarize(record);
  if (certified) {
    certified();
  }
  const Certification* checked = certification ? &*certification : nullptr;
  if (summaryFile && !writeBytes(*summaryFile, summaryJson(record, summary, checked))) {
    return writeFailed(err, *summaryFile);
  }
  if (boxesFile) {
    // Streamed as the trace is: a fine paving's export runs to hundreds of
    // megabytes, which need not sit in memory beside the boxes.
    const ExportSink put = [&](std::string_view piece) {
      return boxesFile->write(piece.data(), piece.size());
    };
    const bool written = endsWith(*options.boxes, ".json")
                             ? writeBoxesJson(record, summary, checked, put)
                             : writeBoxesCsv(record, checked, put);
    if (!written) {
      return writeFailed(err, *boxesFile);
    }
  }

  // Every output written out before the first one replaces a file, and
  // every file replaced or none.
  std::vector<OutputFile*> files;
  for (const NamedOutput& output : outputs) {
    files.push_back(output.file);
  }
  if (const OutputFile* failed = OutputFile::commitTogether(files)) {
    return writeFailed(err, *failed);
  }
  // The readable form goes to standard error, where no trace and no JSON
  // ever goes, and only once every output is in place.
  if (options.summary || options.boxes || options.certify) {
    std::string text = summaryText(record, summary, checked);
    if (certification) {
      text += certificationText(record, *certification);
    }
    std::fputs(text.c_str(), err);
  }
  // Every output is written, its unconfirmed boxes marked; the status tells
  // a script that the run proved less than its verdicts say.
  if (certification && !certification->allConfirmed()) {
    return kRenderUnconfirmed;
  }
  return kRenderOk;
}

// Help and version text through the same path as every output, so that a
// full or closed standard output is an error too.
int writeText(int out, std::FILE* err, const QString& text) {
  OutputFile stream("-", out);
  const QByteArray bytes = text.toUtf8();
  if (!stream.open() || !stream.write(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
      !stream.commit()) {
    return writeFailed(err, stream);
  }
  return kRenderOk;
}

}  // namespace

int renderMain(const QStringList& args, std::FILE* out, std::FILE* err) {
  try {
    // Through the descriptor from here on: what is written to it keeps its
    // reason when it fails.
    std::fflush(out);
    const int outFd = ::fileno(out);
    const Parsed parsed = parse(args, outFd, err);
    if (const int* status = std::get_if<int>(&parsed)) {
      return *status;
    }
    const Options& options = std::get<Options>(parsed);
    bool usable = true;
    const auto application = options.figure ? guiApplicationForFigure(&usable) : nullptr;
    if (!usable) {
      report(err, QStringLiteral("--figure needs a QGuiApplication, not a QCoreApplication"));
      return kRenderWriteFailed;
    }
    return render(options, outFd, err);
  } catch (const std::bad_alloc&) {
    report(err, QStringLiteral("out of memory"));
    return kRenderWriteFailed;
  }
}
