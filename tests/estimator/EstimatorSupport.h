#pragma once

// Shared by the estimator suites: readable verdicts, the prior, loading the
// module state, a canvas that only counts, and a recording inclusion test.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "interval/Box.h"
#include "interval/Interval.h"
#include "platform/Canvas.h"
#include "plot/Repere.h"

// Lets gtest print verdicts by name.
inline void PrintTo(TriBool v, std::ostream* os) {
  *os << (v == TriTrue ? "TriTrue" : v == TriFalse ? "TriFalse" : "TriMaybe");
}

namespace est {

inline box makeBox(double inf1, double sup1, double inf2, double sup2) {
  box b(2, true);
  b.item(1) = Interval(inf1, sup1);
  b.item(2) = Interval(inf2, sup2);
  return b;
}

inline box prior() {
  box b(2, true);
  setPrior(b);
  return b;
}

// Runs an empty run (ModeNone, a prior below the resolution: no test, no
// drawing) so that the run writes the measurement set and the frame, then
// sets q and the mode.
inline void loadState(const PlotFrame& frame, int q, int mode) {
  runSivia(frame, makeBox(0, 0.001, 0, 0.001), q, ModeNone);
  gMode = mode;
}

// Counts the calls of each kind and remembers nothing else: a data-view run
// makes far too many to keep.
class CountingCanvas final : public TCanvas {
 public:
  void Rectangle(int, int, int, int) override { ++rectangles; }
  void Ellipse(int, int, int, int) override { ++ellipses; }
  void MoveTo(int, int) override { ++moves; }
  void LineTo(int, int) override { ++lines; }

  std::size_t rectangles = 0;
  std::size_t ellipses = 0;
  std::size_t moves = 0;
  std::size_t lines = 0;
};

// Folds every pen and brush write into the drawing call that follows it and
// counts repeats, so that a data-view run reads as a short list:
// "Pen.Color 0x808080; Ellipse fill 0x000000" x 10001, ... Coordinates are
// dropped; an Ellipse notes the brush colour that fills it.
class EventCanvas final : public TCanvas {
 public:
  void Rectangle(int, int, int, int) override { add("Rectangle"); }
  void Ellipse(int, int, int, int) override {
    pending_ += "Ellipse fill ";
    appendColour(Brush.color());
    add("");
  }
  void MoveTo(int, int) override { add("MoveTo"); }
  void LineTo(int, int) override { add("LineTo"); }

  // Each distinct run of equal events, with its length.
  std::vector<std::pair<std::string, std::size_t>> runs;

 protected:
  void propertyWritten(CanvasProperty property, std::int32_t value) override {
    static const char* const names[] = {"Brush.Color ", "Brush.Style ", "Pen.Color ", "Pen.Style ",
                                        "Pen.Width "};
    pending_ += names[static_cast<int>(property)];
    if (property == CanvasProperty::BrushColor || property == CanvasProperty::PenColor) {
      appendColour(value);
    } else {
      pending_ += std::to_string(value);
    }
    pending_ += "; ";
  }

 private:
  void appendColour(std::int32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(c));
    pending_ += text;
  }
  // Keeps the buffer's capacity: a data-view run makes millions of events.
  void add(const char* call) {
    pending_ += call;
    if (!runs.empty() && runs.back().first == pending_) {
      ++runs.back().second;
    } else {
      runs.emplace_back(pending_, 1);
    }
    pending_.clear();
  }

  std::string pending_;
};

// A digest of every call and write with all its arguments: equal digests,
// equal traces, without keeping a data-view run's hundred million lines.
class DigestCanvas final : public TCanvas {
 public:
  void Rectangle(int x1, int y1, int x2, int y2) override { mix({1, x1, y1, x2, y2}); }
  void Ellipse(int x1, int y1, int x2, int y2) override { mix({2, x1, y1, x2, y2}); }
  void MoveTo(int x, int y) override { mix({3, x, y}); }
  void LineTo(int x, int y) override { mix({4, x, y}); }

  std::uint64_t digest = 14695981039346656037ull;
  std::size_t calls = 0;

 protected:
  void propertyWritten(CanvasProperty property, std::int32_t value) override {
    mix({10 + static_cast<int>(property), value});
  }

 private:
  void mix(std::initializer_list<std::int32_t> values) {
    ++calls;
    for (const std::int32_t v : values) {
      for (int shift = 0; shift < 32; shift += 8) {
        digest = (digest ^ ((static_cast<std::uint32_t>(v) >> shift) & 0xFFu)) * 1099511628211ull;
      }
    }
  }
};

// One call of the inclusion test.
struct TestedBox {
  double inf1, sup1, inf2, sup2;
  TriBool verdict;

  friend bool operator==(const TestedBox&, const TestedBox&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const TestedBox& t) {
  os << '[' << t.inf1 << ", " << t.sup1 << "] x [" << t.inf2 << ", " << t.sup2 << "] -> ";
  PrintTo(t.verdict, &os);
  return os;
}

// The paver takes a plain function, so the record lives here.
inline std::vector<TestedBox> gTested;

// testBox, with every call and its verdict recorded in order.
inline TriBool recordingTest(const box& X) {
  const TriBool v = testBox(X);
  gTested.push_back({X.item(1).inf(), X.item(1).sup(), X.item(2).inf(), X.item(2).sup(), v});
  return v;
}

// Number of bisections between the prior [-2, 8] x [0.01, 3] and a box of
// the paving, from its side lengths.
inline long depthBelowPrior(const TestedBox& t) {
  return std::lround(std::log2(10.0 / (t.sup1 - t.inf1))) +
         std::lround(std::log2((3 - 0.01) / (t.sup2 - t.inf2)));
}

inline std::size_t countVerdicts(const std::vector<TestedBox>& tested, TriBool v) {
  std::size_t n = 0;
  for (const TestedBox& t : tested) {
    n += t.verdict == v ? 1 : 0;
  }
  return n;
}

// "" when both records agree, else the first call where they differ.
inline std::string firstDifference(const std::vector<TestedBox>& a,
                                   const std::vector<TestedBox>& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!(a[i] == b[i])) {
      std::ostringstream out;
      out << "call " << i + 1 << ": " << a[i] << " versus " << b[i];
      return out.str();
    }
  }
  if (a.size() != b.size()) {
    return std::to_string(a.size()) + " calls versus " + std::to_string(b.size());
  }
  return "";
}

// A paving of the prior with its run record, drawing nothing.
inline RunRecord recordedPaving(int q, Rule rule = Rule::Exactly, double resolution = kResolution) {
  RunRecord record;
  RunRequest request;
  request.q = q;
  request.rule = rule;
  request.resolution = resolution;
  runSivia(PlotFrame(), request, ModeNone, RunOutputs(&record));
  return record;
}

}  // namespace est
