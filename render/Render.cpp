#include "render/Render.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <variant>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include "estimator/CurveOverlay.h"
#include "estimator/Scenarios.h"
#include "interval/Box.h"
#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "platform/StrToInt.h"
#include "platform/Surface.h"
#include "platform/TeeCanvas.h"
#include "platform/TraceCanvas.h"

namespace {

constexpr const char* kProgram = "sivia-render";
constexpr int kMaxSide = 8192;
constexpr int kMaxThreads = 256;

struct Options {
  View view = View::Parameters;
  int outliers = 0;
  int width = 680;  // the window's client area
  int height = 441;
  std::optional<QString> output;
  std::optional<QString> trace;  // "-" is standard output
  int threads = 0;               // 0: one per core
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
constexpr ValueOption kOutput{"output", "file", "Write the picture as PNG to <file> (not to -).",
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
constexpr const ValueOption* kValueOptions[] = {&kView,   &kOutliers, &kSize,
                                                &kOutput, &kTrace,    &kThreads};

constexpr const char* kAllOptions =
    "--view, --outliers, --size, --output, --trace, --threads, --help, --version";

// Anything that stops the program before or instead of a run: the status.
using Parsed = std::variant<Options, int>;

void report(std::FILE* err, const QString& line) {
  std::fprintf(err, "%s: %s\n", kProgram, line.toUtf8().constData());
}

int badUsage(std::FILE* err, const QString& problem, const QString& accepted) {
  report(err, problem + QStringLiteral("; accepted: ") + accepted);
  return kRenderBadUsage;
}

int writeFailed(std::FILE* err, const QString& path, const QString& reason) {
  report(err, QStringLiteral("cannot write '%1': %2").arg(path, reason));
  return kRenderWriteFailed;
}

QString errnoText(int error) {
  return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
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

QString helpText(const QCommandLineParser& parser) {
  // Qt names the program after argv[0], or not at all without an
  // application object: the usage line is ours.
  QString text = parser.helpText();
  text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: sivia-render [options]"));
  return text + QStringLiteral(
                    "\nAt least one of --output and --trace is required. Each file is written\n"
                    "to a temporary file next to it and renamed into place once complete, so a\n"
                    "failed run leaves an existing file unchanged.\n"
                    "Exit status: 0 done, 1 a file could not be written, 2 bad command line.\n");
}

Parsed parse(const QStringList& args, std::FILE* out, std::FILE* err) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Runs one scenario of the set-inversion demo off screen and writes the\n"
                     "picture, the trace of its drawing calls, or both."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  for (const ValueOption* option : kValueOptions) {
    parser.addOption(QCommandLineOption(QString::fromLatin1(option->name),
                                        QString::fromUtf8(option->description),
                                        QString::fromLatin1(option->valueName)));
  }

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
    std::fputs(helpText(parser).toUtf8().constData(), out);
    return kRenderOk;
  }
  if (parser.isSet(version)) {
    std::fprintf(out, "%s %s\n", kProgram, SIVIA_VERSION);
    return kRenderOk;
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
  if (parser.isSet(QString::fromLatin1(kView.name))) {
    const QString view = parser.value(QString::fromLatin1(kView.name));
    if (view == QLatin1StringView("parameters")) {
      options.view = View::Parameters;
    } else if (view == QLatin1StringView("data")) {
      options.view = View::Data;
    } else {
      return badUsage(err, QStringLiteral("unknown view ") + quoted(view),
                      QLatin1StringView(kView.accepted));
    }
  }
  if (parser.isSet(QString::fromLatin1(kOutliers.name))) {
    const QString text = parser.value(QString::fromLatin1(kOutliers.name));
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
  if (parser.isSet(QString::fromLatin1(kSize.name))) {
    if (Parsed sized = parseSize(err, parser.value(QString::fromLatin1(kSize.name)), options);
        std::holds_alternative<int>(sized)) {
      return sized;
    }
  }
  if (parser.isSet(QString::fromLatin1(kOutput.name))) {
    const QString file = parser.value(QString::fromLatin1(kOutput.name));
    if (file.isEmpty() || file == u'-') {
      return badUsage(err, QStringLiteral("invalid PNG file ") + quoted(file),
                      QStringLiteral("a file name (the picture does not go to standard output)"));
    }
    options.output = file;
  }
  if (parser.isSet(QString::fromLatin1(kTrace.name))) {
    const QString file = parser.value(QString::fromLatin1(kTrace.name));
    if (file.isEmpty()) {
      return badUsage(err, QStringLiteral("invalid trace file ") + quoted(file),
                      QLatin1StringView(kTrace.accepted));
    }
    options.trace = file;
  }
  if (parser.isSet(QString::fromLatin1(kThreads.name))) {
    const QString text = parser.value(QString::fromLatin1(kThreads.name));
    const QByteArray utf8 = text.toUtf8();
    const std::optional<int> threads = tryStrToInt(std::string_view(utf8.constData(), utf8.size()));
    if (!threads || *threads < 1 || *threads > kMaxThreads) {
      return badUsage(err, QStringLiteral("invalid thread count ") + quoted(text),
                      QLatin1StringView(kThreads.accepted));
    }
    options.threads = *threads;
  }
  if (!options.output && !options.trace) {
    return badUsage(err, QStringLiteral("no output given"),
                    QStringLiteral("--output FILE, --trace FILE, or both"));
  }
  if (options.output && options.trace && *options.trace != u'-' &&
      QFileInfo(*options.output).absoluteFilePath() ==
          QFileInfo(*options.trace).absoluteFilePath()) {
    return badUsage(err,
                    QStringLiteral("--output and --trace both name ") + quoted(*options.output),
                    QStringLiteral("two different files"));
  }
  return options;
}

// One run of the chosen view on the picture, the trace, or both at once.
// False when the trace could not be written.
bool draw(const Options& options, QImage* image, std::FILE* traceStream) {
  std::optional<RasterCanvas> raster;
  if (image != nullptr) {
    raster.emplace(std::move(*image));
  }
  std::optional<TraceCanvas> tracer;
  if (traceStream != nullptr) {
    tracer.emplace(traceStream);
  }
  std::optional<TeeCanvas> tee;
  TCanvas* canvas = nullptr;
  if (raster && tracer) {
    canvas = &tee.emplace(*raster, *tracer);
  } else if (raster) {
    canvas = &*raster;
  } else {
    canvas = &*tracer;
  }

  OffscreenSurface surface(*canvas, options.width, options.height);
  setCurveThreads(options.threads);
  runView(options.view, surface, options.outliers);
  if (raster) {
    *image = raster->image();
  }

  if (!tracer) {
    return true;
  }
  tracer->flush();
  return tracer->ok();
}

// 0 when everything reached the stream's file, else the errno of the failure.
// The run itself may leave errno set (exp overflows), so after a failed write
// the flush is retried to learn the reason afresh.
int finishStream(std::FILE* stream, bool written) {
  errno = 0;
  if (std::fflush(stream) != 0 || !written || std::ferror(stream) != 0) {
    return errno != 0 ? errno : EIO;
  }
  return 0;
}

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

int render(const Options& options, std::FILE* out, std::FILE* err) {
  // Both targets are opened before the run, so a bad path costs no paving,
  // and committed only after both are complete.
  std::optional<QSaveFile> png;
  if (options.output) {
    png.emplace(*options.output);
    if (!png->open(QIODevice::WriteOnly)) {
      return writeFailed(err, *options.output, png->errorString());
    }
  }

  std::optional<QSaveFile> traceFile;
  FilePtr traceOwned;
  std::FILE* traceStream = nullptr;
  if (options.trace && *options.trace == u'-') {
    traceStream = out;
  } else if (options.trace) {
    traceFile.emplace(*options.trace);
    if (!traceFile->open(QIODevice::WriteOnly)) {
      return writeFailed(err, *options.trace, traceFile->errorString());
    }
    // The trace can run to hundreds of megabytes: stream it into the
    // temporary file through a stdio handle of its own.
    const int fd = ::dup(traceFile->handle());
    if (fd >= 0) {
      traceOwned.reset(::fdopen(fd, "w"));
    }
    if (!traceOwned) {
      const int error = errno;
      if (fd >= 0) {
        ::close(fd);
      }
      return writeFailed(err, *options.trace, errnoText(error));
    }
    traceStream = traceOwned.get();
  }

  QImage image;
  if (png) {
    image = QImage(options.width, options.height, QImage::Format_RGB32);
    if (image.isNull()) {
      return writeFailed(err, *options.output, QStringLiteral("not enough memory for the picture"));
    }
    // What the window's client area shows before the first run.
    image.fill(toQRgb(clBtnFace));
  }

  const bool traced = draw(options, png ? &image : nullptr, traceStream);
  if (traceOwned) {
    int error = finishStream(traceStream, traced);
    if (std::fclose(traceOwned.release()) != 0 && error == 0) {
      error = errno != 0 ? errno : EIO;
    }
    if (error != 0) {
      return writeFailed(err, *options.trace, errnoText(error));
    }
  } else if (traceStream != nullptr) {
    if (const int error = finishStream(traceStream, traced); error != 0) {
      return writeFailed(err, QStringLiteral("standard output"), errnoText(error));
    }
  }

  if (png && !image.save(&*png, "PNG")) {
    return writeFailed(err, *options.output,
                       png->error() != QFileDevice::NoError
                           ? png->errorString()
                           : QStringLiteral("PNG encoding failed"));
  }
  if (traceFile && !traceFile->commit()) {
    return writeFailed(err, *options.trace, traceFile->errorString());
  }
  if (png && !png->commit()) {
    return writeFailed(err, *options.output, png->errorString());
  }
  return kRenderOk;
}

}  // namespace

int renderMain(const QStringList& args, std::FILE* out, std::FILE* err) {
  try {
    const Parsed parsed = parse(args, out, err);
    if (const int* status = std::get_if<int>(&parsed)) {
      return *status;
    }
    return render(std::get<Options>(parsed), out, err);
  } catch (const std::bad_alloc&) {
    report(err, QStringLiteral("out of memory"));
    return kRenderWriteFailed;
  }
}
