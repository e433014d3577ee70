#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "interval/Outward.h"
#include "model/Problem.h"
#include "model/RunSettings.h"
#include "platform/Names.h"

// One run as it is asked for: what the window, the renderer, the picture
// writer and the figure's title all take, so that a picture and the run it
// frames cannot disagree. Plain values only; no Qt.

// Which of the two runs.
enum class View { Parameters, Data };

// The views' keywords, as the command line and the exports name them, in the
// order the help lists them.
inline constexpr NameTable<View, 2> kViewNames{{
    {View::Parameters, "parameters"},
    {View::Data, "data"},
}};

// "parameters" or "data", from kViewNames.
[[nodiscard]] constexpr const char* viewKeyword(View view) noexcept {
  return keywordOf(kViewNames, view);
}

// Which parameter vectors the run characterises.
enum class Rule : std::uint8_t {
  Exactly,  // exactly q of the six predictions outside their measurements
  AtMost,   // at most q: at least 6 - q inside (the relaxed intersection)
};

// A box by its exact double bounds, p1 first.
struct BoxBounds {
  double p1Inf = 0;
  double p1Sup = 0;
  double p2Inf = 0;
  double p2Sup = 0;

  friend bool operator==(const BoxBounds&, const BoxBounds&) = default;
};

// The prior domain of (p1, p2) that the window paves.
inline constexpr BoxBounds kPrior{-2, 8, 0.01, 3};

// Boxes narrower than this are not tested: the window's resolution.
inline constexpr double kResolution = 0.005;

// A picture's size in pixels: the client area of the window.
struct PixelSize {
  int width = 680;
  int height = 441;

  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Everything a run and its picture depend on besides the canvas. The
// defaults are the window's.
struct RunRequest {
  View view = View::Parameters;
  int q = 0;  // outliers, passed to the run as is
  BoxBounds prior = kPrior;
  Rule rule = Rule::Exactly;
  double resolution = kResolution;
  Rounding rounding = Rounding::Nearest;  // of the inclusion test
  // Threads that the data view's curves may be drawn on; 0 for one per core
  // that the process may run on.
  int threads = 0;
  PixelSize size;  // of the plain picture: the plot of a figure
  // The model, measurements and prior to pave; never null. A problem's
  // prior is where prior starts: zoom narrows it.
  std::shared_ptr<const Problem> problem = sharedBuiltInProblem();
  // Stop the run after this many tests: it draws, records and reports
  // what it has settled by then (see the paver's stop). None: the whole run.
  std::optional<std::uint64_t> stopAfter;
};

// The window's run of view with q outliers on prior.
[[nodiscard]] inline RunRequest requestFor(View view, int q,
                                           const BoxBounds& prior = kPrior) noexcept {
  RunRequest request;
  request.view = view;
  request.q = q;
  request.prior = prior;
  return request;
}
