#include "render/Render.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QImage>
#include <QLocale>

#include "certify/Certify.h"
#include "estimator/CurveOverlay.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "figure/Application.h"
#include "figure/Picture.h"
#include "interval/Box.h"
#include "output/OutputDevice.h"
#include "output/OutputFile.h"
#include "platform/Colors.h"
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
constexpr int kMaxThreads = 256;

struct Options {
  View view = View::Parameters;
  int outliers = 0;
  int width = 680;  // the window's client area
  int height = 441;
  std::optional<QString> output;
  std::optional<QString> trace;  // "-" is standard output
  // Knobs for exploring; the defaults are the window's.
  double resolution = kResolution;
  std::optional<BoxBounds> prior;
  Rule rule = Rule::Exactly;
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
constexpr ValueOption kSummary{
    "summary", "file",
    "Write the counts and areas of the paving as JSON to <file>, or to standard output for -.",
    "a file name, or - for standard output"};
constexpr ValueOption kBoxes{"boxes", "file",
                             "Write every box of the paving, in paint order, to <file>: CSV for "
                             "a name ending in .csv, JSON for .json.",
                             "a file name ending in .csv or .json"};
constexpr const ValueOption* kValueOptions[] = {
    &kView,        &kOutliers, &kSize,    &kOutput, &kTrace,  &kResolutionOption,
    &kPriorOption, &kRule,     &kSummary, &kBoxes,  &kThreads};
constexpr const char* kCertify = "certify";

constexpr const char* kAllOptions =
    "--view, --outliers, --size, --output, --trace, --threads, --resolution, --prior, --rule, "
    "--summary, --boxes, --certify, --figure, --help, --version";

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
  options.width = width;
  options.height = height;
  return options;
}

// A plain decimal number, all of the text, finite: no spaces, no sign but
// a leading minus, no hexadecimal, nan or inf.
std::optional<double> parseNumber(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  const char* begin = utf8.constData();
  const char* end = begin + utf8.size();
  double value = 0;
  const std::from_chars_result r = std::from_chars(begin, end, value, std::chars_format::general);
  if (utf8.isEmpty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

Parsed parseResolution(std::FILE* err, const QString& text, Options& options) {
  const std::optional<double> eps = parseNumber(text);
  if (!eps || !(*eps >= kMinResolution && *eps <= kMaxResolution)) {
    return badUsage(
        err,
        QStringLiteral("resolution ") + quoted(text) +
            (eps ? QStringLiteral(" out of range") : QStringLiteral(" is not a number")),
        QLatin1StringView(kResolutionOption.accepted));
  }
  options.resolution = *eps;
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
      const std::optional<double> bound = parseNumber(ends[end]);
      if (!bound) {
        return bad(" is malformed");
      }
      if (std::fabs(*bound) > kMaxPriorBound) {
        return bad(" out of range");
      }
      bounds[2 * side + end] = *bound;
    }
  }
  if (!(bounds[0] < bounds[1]) || !(bounds[2] < bounds[3])) {
    return bad(" has an empty side");
  }
  if (!(bounds[2] > 0)) {
    return bad(" reaches p2 <= 0, where the model divides by p2");
  }
  options.prior = BoxBounds{bounds[0], bounds[1], bounds[2], bounds[3]};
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
                    "A regular file (or the file a symlink names) is written to a temporary\n"
                    "file beside it and put in place once every output is complete: a run that\n"
                    "fails, or is cut short by a signal, replaces none of its files and leaves\n"
                    "no temporary file. A file this user may not write is refused, and so is\n"
                    "one in a folder that takes no new file: '--output /dev/stdout > FILE'\n"
                    "writes it in place instead. A pipe, a device, /dev/stdout or /dev/fd/N is\n"
                    "written in place. Two options naming the same file are refused.\n"
                    "Exit status: 0 done, 1 a file could not be written, 2 bad command line.\n");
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
                     "(MPFI); the result goes into the summary and the box export.")));

  if (!parser.parse(args)) {
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
      const QString& name = unknown.first();
      const QString dashed = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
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
      options.view = View::Parameters;
    } else if (view == QLatin1StringView("data")) {
      options.view = View::Data;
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
    options.outliers = *q;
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
    options.threads = *threads;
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
      options.rule = Rule::Exactly;
    } else if (rule == QLatin1StringView("at-most")) {
      options.rule = Rule::AtMost;
    } else {
      return badUsage(err, QStringLiteral("unknown rule ") + quoted(rule),
                      QLatin1StringView(kRule.accepted));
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
  // for ever and keep every box.
  const BoxBounds prior = options.prior.value_or(kPrior);
  if (std::max(prior.p1Sup - prior.p1Inf, prior.p2Sup - prior.p2Inf) / options.resolution >
      kMaxResolutionsPerSide) {
    return badUsage(err,
                    QStringLiteral("resolution %1 too fine for the prior")
                        .arg(options.resolution, 0, 'g', QLocale::FloatingPointShortest),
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

// The prior of the run: the window's unless --prior gave one.
box priorOf(const Options& options) {
  box prior(2, true);
  setPrior(prior, options.prior.value_or(kPrior));
  return prior;
}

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
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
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
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// One run of the chosen view on the picture, the trace, or both at once;
// with neither, the paving alone, drawing nothing. False when the trace could
// not be written.
bool draw(const Options& options, TCanvas* picture, OutputFile* traceFile, RunRecord& record) {
  RunKnobs knobs;
  knobs.resolution = options.resolution;
  knobs.rule = options.rule;
  // A run that keeps no boxes and shows no progress records nothing: the
  // picture alone needs no more memory than the picture.
  knobs.record = record.keepBoxes || record.progress ? &record : nullptr;
  const box prior = priorOf(options);
  if (picture == nullptr && traceFile == nullptr) {
    // The paving does not depend on the mode; the record keeps the view's.
    runSivia(PlotFrame(), prior, options.outliers, 0, knobs);
    record.mode = options.view == View::Parameters ? ModeParameters : ModeData;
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

  OffscreenSurface surface(*canvas, options.width, options.height);
  setCurveThreads(options.threads);
  runView(options.view, surface, prior, options.outliers, knobs);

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
  for (const NamedOutput& output : outputs) {
    if (!output.file->open()) {
      return writeFailed(err, *output.file);
    }
  }

  RunRecord record;
  Progress progress(err);
  record.keepBoxes = options.summary || options.boxes || options.certify || options.figure;
  progress.attach(record);
  // Asked for by a figure's caption, or after the run.
  std::optional<Certification> certification;
  const auto certified = [&]() -> const Certification* {
    if (!certification) {
      certification = certify(record);
    }
    return &*certification;
  };
  if (!png) {
    const bool traced = draw(options, nullptr, trace ? &*trace : nullptr, record);
    progress.finish();
    if (!traced) {
      return writeFailed(err, *trace);
    }
  } else {
    // The picture's bytes go out as the run draws (SVG, PDF) or after it.
    FigureRun figure;
    figure.prior = options.prior;
    figure.rule = options.rule;
    figure.resolution = options.resolution;
    figure.record = &record;
    if (options.certify) {
      figure.certification = certified;
    }
    bool ran = false;
    bool traced = false;
    OutputDevice device(*png);
    const QString problem = writePicture(
        device,
        viewPicture(options.view, options.outliers, QSize(options.width, options.height), format,
                    options.figure, figure),
        [&](TCanvas& canvas) {
          ran = true;
          traced = draw(options, &canvas, trace ? &*trace : nullptr, record);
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
  if (options.certify) {
    certified();
  }
  const Certification* checked = certification ? &*certification : nullptr;
  if (summaryFile && !writeBytes(*summaryFile, summaryJson(record, summary, checked))) {
    return writeFailed(err, *summaryFile);
  }
  if (boxesFile) {
    const QByteArray bytes = endsWith(*options.boxes, ".json")
                                 ? boxesJson(record, summary, checked)
                                 : QByteArray::fromStdString(boxesCsv(record, checked));
    if (!writeBytes(*boxesFile, bytes)) {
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
    std::string text = summaryText(record, summary);
    if (certification) {
      text += certificationText(*certification);
    }
    std::fputs(text.c_str(), err);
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
