// The animated GIF of "Parameters": its frames are the picture as the run
// builds it up, taken at evenly spaced moments of the run's drawing, the
// last the whole run held for three seconds. Each iteration writes the same
// frames twice, with and without transparent unchanged pixels (the order
// swapped every time), through the output module to a file, synced; the
// counters give each variant's time and size. The frames are painted
// beforehand: the time is the GIF's alone.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "animation/GifWriter.h"
#include "estimator/Request.h"
#include "estimator/Scenarios.h"
#include "output/OutputFile.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "render/Render.h"

namespace {

constexpr int kFrameDelay = 10;  // centiseconds
constexpr int kLastDelay = 300;

// count pictures of the parameter view at q: after 1/count, 2/count, ...
// of its progress points, the last the finished picture.
std::vector<QImage> buildingUp(int q, int count) {
  const RunRequest request = requestFor(View::Parameters, q);
  const PixelSize size = request.size;  // the window's
  RasterCanvas canvas(QImage(size.width, size.height, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, size.width, size.height);
  long points = 0;
  canvas.setProgressHook([&] { ++points; });
  runView(surface, request);
  const long total = points;

  std::vector<QImage> frames;
  long seen = 0;
  int next = 1;
  canvas.setProgressHook([&] {
    ++seen;
    while (next < count && seen == (total * next + count - 1) / count) {
      frames.push_back(canvas.image());
      ++next;
    }
  });
  runView(surface, request);
  while (static_cast<int>(frames.size()) < count) {
    frames.push_back(canvas.image());
  }
  return frames;
}

const std::vector<QImage>& frames(int q, int count) {
  static std::map<std::pair<int, int>, std::vector<QImage>> cache;
  auto [it, added] = cache.try_emplace({q, count});
  if (added) {
    it->second = buildingUp(q, count);
  }
  return it->second;
}

struct Written {
  double seconds = 0;
  long long bytes = 0;
  bool ok = false;
};

Written writeGif(const std::string& path, const std::vector<QImage>& pictures,
                 GifWriter::Options options) {
  const auto start = std::chrono::steady_clock::now();
  OutputFile file(path);
  bool ok = file.open();
  GifWriter gif(file, options);
  for (std::size_t i = 0; ok && i < pictures.size(); ++i) {
    ok = gif.addFrame(pictures[i], i + 1 == pictures.size() ? kLastDelay : kFrameDelay).ok();
  }
  ok = ok && gif.finish().ok() && file.commit();
  Written written;
  written.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  written.ok = ok;
  written.bytes = ok ? QFileInfo(QString::fromStdString(path)).size() : 0;
  return written;
}

void BM_ParametersGif(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const std::vector<QImage>& pictures = frames(q, count);
  const QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("run.gif")).toStdString();
  Written transparent;
  Written opaque;
  double transparentSeconds = 0;
  double opaqueSeconds = 0;
  bool opaqueFirst = false;
  for (auto _ : state) {
    const auto runTransparent = [&] {
      transparent = writeGif(path, pictures, {.transparentUnchanged = true});
      transparentSeconds += transparent.seconds;
    };
    const auto runOpaque = [&] {
      opaque = writeGif(path, pictures, {.transparentUnchanged = false});
      opaqueSeconds += opaque.seconds;
    };
    if (opaqueFirst) {
      runOpaque();
      runTransparent();
    } else {
      runTransparent();
      runOpaque();
    }
    opaqueFirst = !opaqueFirst;
    if (!transparent.ok || !opaque.ok) {
      state.SkipWithError("the GIF could not be written");
      return;
    }
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["transparent_ms"] = 1000 * transparentSeconds / n;
  state.counters["opaque_ms"] = 1000 * opaqueSeconds / n;
  state.counters["transparent_kb"] = static_cast<double>(transparent.bytes) / 1e3;
  state.counters["opaque_kb"] = static_cast<double>(opaque.bytes) / 1e3;
}
BENCHMARK(BM_ParametersGif)
    ->ArgNames({"q", "frames"})
    ->ArgsProduct({{2}, {30, 60, 120, 240}})
    ->Args({4, 60})
    ->Unit(benchmark::kMillisecond);

// The whole of sivia-render --animate: the paving that records the run,
// for a figure the paving that takes each frame's caption, the pictures
// drawn one onto the next from the record and the GIF, committed to a file.
void BM_Animate(benchmark::State& state, const char* view) {
  const QString q = QString::number(state.range(0));
  const QString frames = QString::number(state.range(1));
  const bool figure = state.range(2) != 0;
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("run.gif"));
  QStringList args{"sivia-render", "--view",   QString::fromLatin1(view),
                   "--outliers",   q,          "--animate",
                   path,           "--frames", frames};
  if (figure) {
    args << QStringLiteral("--figure");
  }
  std::FILE* sink = std::tmpfile();
  for (auto _ : state) {
    if (renderMain(args, sink, sink) != 0) {
      state.SkipWithError("sivia-render --animate failed");
      break;
    }
  }
  std::fclose(sink);
  state.counters["kb"] = static_cast<double>(QFileInfo(path).size()) / 1e3;
}
BENCHMARK_CAPTURE(BM_Animate, parameters, "parameters")
    ->ArgNames({"q", "frames", "figure"})
    ->ArgsProduct({{2}, {60, 240, 1000}, {0}})
    ->Args({2, 60, 1})
    ->Args({4, 60, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, data, "data")
    ->ArgNames({"q", "frames", "figure"})
    ->Args({2, 60, 0})
    ->Args({2, 60, 1})
    ->Args({2, 1000, 0})
    ->Args({4, 60, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
