#include "render/Render.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include <vector>

#include <QFile>
#include <QImage>

#include "animation/Animate.h"
#include "certify/Certify.h"
#include "certify/Marks.h"
#include "estimator/Request.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "figure/Figure.h"
#include "figure/Picture.h"
#include "figure/SavePicture.h"
#include "interval/Box.h"
#include "output/OutputFile.h"
#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "platform/TeeCanvas.h"
#include "platform/TraceCanvas.h"
#include "render/Application.h"
#include "render/Options.h"
#include "results/BoxExport.h"
#include "results/ResultsJson.h"
#include "results/Summary.h"

namespace {

void report(std::FILE* err, const QString& line) {
  std::fprintf(err, "%s: %s\n", kProgram, line.toUtf8().constData());
}

int badUsage(std::FILE* err, const Usage& usage) {
  // An empty accepted: the problem's line already says it.
  report(err, usage.accepted.isEmpty()
                  ? usage.problem
                  : usage.problem + QStringLiteral("; accepted: ") + usage.accepted);
  return kRenderBadUsage;
}

int writeText(int out, std::FILE* err, const QString& text);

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
Result<void, Usage> differentFiles(const std::vector<NamedOutput>& outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (outputs[i].file->identity() == outputs[j].file->identity()) {
        const auto name = [](const NamedOutput& o) {
          return QLatin1StringView(o.option) + u' ' +
                 (o.file->path() == "-" ? QStringLiteral("-")
                                        : quoted(QString::fromLocal8Bit(o.file->path())));
        };
        return Usage{name(outputs[i]) + QStringLiteral(" and ") + name(outputs[j]) +
                         QStringLiteral(" are the same file"),
                     QStringLiteral("two different files")};
      }
    }
  }
  return {};
}

// The bytes of one result, written whole into its output.
bool writeBytes(OutputFile& file, const QByteArray& bytes) {
  return file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The outputs that the options ask for, each with the option that names it,
// in the options' order: resolved, checked and opened before the run, so
// that a bad target costs no paving, and committed together after it.
class OutputPlan {
 public:
  OutputPlan(const Options& options, int out) {
    add("--output", options.output, picture, out);
    add("--trace", options.trace, trace, out);
    add("--summary", options.summary, summary, out);
    add("--boxes", options.boxes, boxes, out);
    add("--animate", options.animate, animation, out);
  }
  OutputPlan(const OutputPlan&) = delete;
  OutputPlan& operator=(const OutputPlan&) = delete;

  std::optional<OutputFile> picture;
  std::optional<OutputFile> trace;
  std::optional<OutputFile> summary;
  std::optional<OutputFile> boxes;
  std::optional<OutputFile> animation;
  std::vector<NamedOutput> named;

 private:
  void add(const char* option, const std::optional<QString>& path, std::optional<OutputFile>& file,
           int out) {
    if (path) {
      named.push_back({option, &file.emplace(QFile::encodeName(*path).toStdString(), out)});
    }
  }
};

// A step of the plan that may end the program: its exit status when it did.
using Step = std::optional<int>;

// Every output resolved, checked and opened, with the picture's format;
// nothing is written yet.
Step prepare(const Options& options, OutputPlan& plan, PictureFormat& format, std::FILE* err) {
  for (const NamedOutput& output : plan.named) {
    if (!output.file->resolve()) {
      return writeFailed(err, *output.file);
    }
  }
  if (const Result<void, Usage> distinct = differentFiles(plan.named); !distinct.ok()) {
    return badUsage(err, distinct.error());
  }
  // After the same-file check, which speaks of the files whatever their
  // names; before anything is opened.
  if (options.output) {
    const std::optional<PictureFormat> named = pictureFormatOf(*options.output);
    if (!named) {
      return badUsage(err, {QStringLiteral("unknown picture format of ") + quoted(*options.output),
                            QLatin1StringView(kPictureExtensions)});
    }
    format = *named;
  }
  // GIF data under another format's name would mislead whatever opens it.
  if (options.animate && !isAnimationName(*options.animate)) {
    return badUsage(err, {QStringLiteral("unknown animation format of ") + quoted(*options.animate),
                          QLatin1StringView(kAnimationExtensions)});
  }
  // A figure's font is the run's to have, not the file's: said as such, and
  // before the paving and any output.
  if (options.figure) {
    if (const Result<QString> font = loadFigureFont(); !font.ok()) {
      report(err, QStringLiteral("cannot draw the figure: ") +
                      QString::fromStdString(font.error().message));
      return kRenderWriteFailed;
    }
  }
  for (const NamedOutput& output : plan.named) {
    if (!output.file->open()) {
      return writeFailed(err, *output.file);
    }
  }
  return std::nullopt;
}

// The run's record, its progress line and its certification, shared by the
// outputs that read them.
struct RenderRun {
  RenderRun(const Options& options, std::FILE* err) : err(err), progress(err) {
    record.keepBoxes =
        options.summary || options.boxes || options.certify || (options.figure && options.output);
    progress.attach(record);
    // Asked for by the marks and the figure's caption after the run, or
    // after the outputs are drawn.
    if (options.certify) {
      certified = [this]() -> const Certification* {
        if (!certification) {
          // On a line of its own, after the paving's.
          progress.finish();
          certification = certify(record, progress.certifying());
          progress.finish();
        }
        return &*certification;
      };
    }
  }
  RenderRun(const RenderRun&) = delete;
  RenderRun& operator=(const RenderRun&) = delete;

  // Fewer threads draw the same picture: said once, and the run goes on.
  void threadsShort(int started, int wanted, std::error_code why) {
    progress.finish();
    report(err, QStringLiteral("could start only %1 of %2 drawing threads (%3); drawing with %1")
                    .arg(started)
                    .arg(wanted)
                    .arg(QString::fromLocal8Bit(why.message())));
  }

  std::FILE* err;
  RunRecord record;
  Progress progress;
  std::optional<Certification> certification;
  CertificationOf certified;
};

// The paving, drawn on the picture and the trace as they ask; both are
// written as the run goes (SVG, PDF, the trace) or just after it.
Step paveAndDraw(const Options& options, OutputPlan& plan, PictureFormat format, RenderRun& run,
                 std::FILE* err) {
  const auto threadsShort = [&](int started, int wanted, std::error_code why) {
    run.threadsShort(started, wanted, why);
  };
  OutputFile* trace = plan.trace ? &*plan.trace : nullptr;
  if (!plan.picture) {
    // The animation draws its own runs: alone, it needs no paving here.
    const bool animationAlone = plan.animation && !trace && !run.record.keepBoxes;
    const bool traced =
        animationAlone || draw(options, nullptr, trace, run.record, run.certified, threadsShort);
    run.progress.finish();
    if (!traced) {
      return writeFailed(err, *trace);
    }
    return std::nullopt;
  }
  FigureRun figure;
  figure.record = &run.record;
  figure.certification = run.certified;
  bool ran = false;
  bool traced = false;
  const bool written = writeRunPicture(
      *plan.picture, {format, options.figure}, options.run, figure, [&](TCanvas& canvas) {
        ran = true;
        traced = draw(options, &canvas, trace, run.record, run.certified, threadsShort);
        run.progress.finish();
      });
  if (ran && !traced) {
    return writeFailed(err, *trace);
  }
  if (!written) {
    return writeFailed(err, *plan.picture);
  }
  return std::nullopt;
}

// The outputs that read the finished run: the summary, the boxes and the
// animation, which paves again on its own.
Step writeResults(const Options& options, OutputPlan& plan, RenderRun& run,
                  const RunSummary& summary, std::FILE* err) {
  const Certification* checked = run.certification ? &*run.certification : nullptr;
  if (plan.summary && !writeBytes(*plan.summary, summaryJson(run.record, summary, checked))) {
    return writeFailed(err, *plan.summary);
  }
  if (plan.boxes) {
    // Streamed as the trace is: a fine paving's export runs to hundreds of
    // megabytes, which need not sit in memory beside the boxes.
    const ExportSink put = [&](std::string_view piece) {
      return plan.boxes->write(piece.data(), piece.size());
    };
    const bool written = options.boxes->endsWith(QLatin1StringView(".json"), Qt::CaseInsensitive)
                             ? writeBoxesJson(run.record, summary, checked, put)
                             : writeBoxesCsv(run.record, checked, put);
    if (!written) {
      return writeFailed(err, *plan.boxes);
    }
  }
  if (plan.animation) {
    const Status written = writeAnimation(*plan.animation, options.run,
                                          options.frames.value_or(kDefaultFrames), options.figure);
    if (!written.ok()) {
      if (plan.animation->error() != 0) {
        return writeFailed(err, *plan.animation);
      }
      report(err, QString::fromStdString(written.error().message));
      return kRenderWriteFailed;
    }
  }
  return std::nullopt;
}

int render(const Options& options, int out, std::FILE* err) {
  OutputPlan plan(options, out);
  PictureFormat format = PictureFormat::Png;
  if (const Step ended = prepare(options, plan, format, err)) {
    return *ended;
  }
  RenderRun run(options, err);
  if (const Step ended = paveAndDraw(options, plan, format, run, err)) {
    return *ended;
  }
  const RunSummary summary = summarize(run.record);
  if (run.certified) {
    run.certified();
  }
  if (const Step ended = writeResults(options, plan, run, summary, err)) {
    return *ended;
  }
  // Every output written out before the first one replaces a file, and
  // every file replaced or none.
  std::vector<OutputFile*> files;
  for (const NamedOutput& output : plan.named) {
    files.push_back(output.file);
  }
  if (const OutputFile* failed = OutputFile::commitTogether(files)) {
    return writeFailed(err, *failed);
  }
  // The readable form goes to standard error, where no trace and no JSON
  // ever goes, and only once every output is in place.
  const Certification* checked = run.certification ? &*run.certification : nullptr;
  if (options.summary || options.boxes || options.certify) {
    std::string text = summaryText(run.record, summary, checked);
    if (checked != nullptr) {
      text += certificationText(run.record, *checked);
    }
    std::fputs(text.c_str(), err);
  }
  // Every output is written, its unconfirmed boxes marked; the status tells
  // a script that the run proved less than its verdicts say.
  if (checked != nullptr && !checked->allConfirmed()) {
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
    const Result<Command, Usage> parsed = parseCommandLine(args);
    if (!parsed.ok()) {
      return badUsage(err, parsed.error());
    }
    if (const std::optional<QString>& text = parsed.value().text) {
      return writeText(outFd, err, *text);
    }
    const Options& options = parsed.value().options;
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
