/*
 * Tests the area and count totals of a recorded paving, the summary and certification texts made
 * from them, and the CSV export of the boxes. Records come either from a real run through
 * est::recordedPaving or are filled in by hand where a test needs exact numbers. Each record goes
 * through summarize and then summaryText, or straight to boxesCsv or writeBoxesCsv. The CSV tests
 * take the text apart again with split and readBack and compare it with the record's boxes.
 */
#include <charconv>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "estimator/EstimatorSupport.h"
#include "model/Problem.h"
#include "results/BoxExport.h"
#include "results/Summary.h"
#include "support/Trace.h"

namespace {

// The classes tile the prior: their areas add up to its area, and the inner
// bound of the feasible set's area stays below the outer one.
TEST(SummaryTest, ThreeAreasAddUpToThePrior) {
  for (const double resolution : {0.1, 0.02, kResolution}) {
    for (int q = 0; q <= 7; ++q) {
      SCOPED_TRACE("q = " + std::to_string(q) + ", resolution " + std::to_string(resolution));
      const RunRecord record = est::recordedPaving(q, Rule::Exactly, resolution);
      const RunSummary s = summarize(record);
      const double sum =
          s.area(BoxClass::Feasible) + s.area(BoxClass::Infeasible) + s.area(BoxClass::Boundary);
      EXPECT_NEAR(sum, s.priorArea, 1e-12 * s.priorArea);
      // The prior is [-2, 8] x [0.01, 3], so its sides are 10 and 2.99. The comparison allows a
      // few units in the last place because 3 - 0.01 is itself rounded.
      EXPECT_DOUBLE_EQ(s.priorArea, 10 * 2.99);
      EXPECT_LE(s.innerArea(), s.outerArea());
      EXPECT_EQ(s.boxes(), record.boxes.size());
      EXPECT_EQ(s.tests, record.tests);
    }
  }
}

// One unit square and 65 536 slivers of 2^-54 each, every one below half an
// ulp of the running total: added one by one in plain arithmetic they all
// vanish, 2^-38 lost (3.6e-12 relative); the compensated sum keeps them.
TEST(SummaryTest, AreasKeepWhatPlainSummationLoses) {
  constexpr int kSlivers = 1 << 16;
  // A side of 2^-27 gives an area of 2^-54, and 2^16 of those add up to 2^-38.
  const double side = std::ldexp(1.0, -27);
  RunRecord record;
  record.prior = {0, 2, 0, 1};
  record.boxes.push_back({BoxClass::Feasible, {0, 1, 0, 1}, 1, false, 0, 0});
  for (int i = 0; i < kSlivers; ++i) {
    // The slivers stand side by side from p1 = 1, clear of the unit square's interior. Each corner
    // is a multiple of 2^-27 below 2, so it fits a double exactly and no width is rounded; only
    // the summation can lose anything.
    const double p1 = 1 + i * side;
    record.boxes.push_back({BoxClass::Feasible, {p1, p1 + side, 0, side}, 54, false, 0, 0});
  }
  const RunSummary s = summarize(record);
  // 1 + 2^-38 is itself a double, so exact equality is a fair demand here.
  EXPECT_EQ(s.area(BoxClass::Feasible), 1 + std::ldexp(1.0, -38));
  EXPECT_EQ(s.count(BoxClass::Feasible), kSlivers + 1u);
}

TEST(SummaryTest, RejectedPriorIsOneInfeasibleBoxOfThePriorsArea) {
  for (const int q : {0, 6}) {
    SCOPED_TRACE("q = " + std::to_string(q));
    const RunSummary s = summarize(est::recordedPaving(q));
    EXPECT_EQ(s.boxes(), 1u);
    EXPECT_EQ(s.count(BoxClass::Infeasible), 1u);
    EXPECT_TRUE(s.wholePrior);
    // With a single box there is nothing to accumulate, so the two areas must be equal to the bit,
    // not merely close.
    EXPECT_EQ(s.area(BoxClass::Infeasible), s.priorArea);
    EXPECT_EQ(s.outerArea(), 0);
  }
}

// With q = 2 there is a feasible set, a boundary and some of each class.
TEST(SummaryTest, TextNamesTheCountsAndTheAreaBounds) {
  const RunRecord record = est::recordedPaving(2);
  const RunSummary s = summarize(record);
  // Without a feasible and a boundary box the area bounds checked below would say little, so the
  // test ends here if either is absent.
  ASSERT_GT(s.count(BoxClass::Feasible), 0u);
  ASSERT_GT(s.count(BoxClass::Boundary), 0u);
  const std::string text = summaryText(record, s);
  EXPECT_NE(text.find("q = 2 (exactly), resolution 0.005, prior [-2, 8] x [0.01, 3]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(std::to_string(s.count(BoxClass::Feasible)) + " feasible"), std::string::npos)
      << text;
  EXPECT_NE(text.find(" <= area <= "), std::string::npos) << text;
  EXPECT_EQ(text.find("whole prior"), std::string::npos) << text;

  const std::string rejected =
      summaryText(est::recordedPaving(0), summarize(est::recordedPaving(0)));
  EXPECT_NE(rejected.find("the whole prior is infeasible: no parameter vector in it has exactly 0 "
                          "outliers\n"),
            std::string::npos)
      << rejected;
}

// Counts read as English: one outlier, one measurement.
TEST(SummaryTest, CountsOfOneAreSingular) {
  struct Case {
    int q;
    int measurements;
    const char* whole;  // the whole-prior line's end
    const char* model;  // the model line's end
  };
  // The first row needs both singulars at once; the second shows that zero takes the plural.
  const Case cases[] = {
      {1, 1, "has exactly 1 outlier\n", ", 1 measurement\n"},
      {0, 2, "has exactly 0 outliers\n", ", 2 measurements\n"},
      {2, 12, "has exactly 2 outliers\n", ", 12 measurements\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("q = " + std::to_string(c.q));
    std::vector<Measurement> measurements(static_cast<std::size_t>(c.measurements));
    for (Measurement& m : measurements) {
      ASSERT_TRUE(makeMeasurement("1", "0", "1", m));
    }
    Result<Problem> problem =
        makeProblem(parseModel("p1 + p2*t").value(), std::move(measurements), {0, 1, 0, 1});
    // Must hold before value() is moved out below.
    ASSERT_TRUE(problem.ok());
    RunRecord record;
    record.prior = {0, 1, 0, 1};
    record.outliers = c.q;
    record.problem = std::make_shared<const Problem>(std::move(problem).value());
    // The one box is the whole prior and sets the flag that the other hand-built boxes leave
    // false; the summary is then expected to print its whole-prior line.
    record.boxes.push_back({BoxClass::Infeasible, record.prior, 0, true, 0, 0});
    const std::string text = summaryText(record, summarize(record));
    // The line break that ends each expected text matters: without it, "1 measurement" would also
    // be found inside "1 measurements".
    EXPECT_NE(text.find(std::string("model: y = p1 + p2*t") + c.model), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("no parameter vector in it ") + c.whole), std::string::npos)
        << text;
  }
}

// A count of one test reads in the singular where the summary and the
// certification say how many tests: "stopped after 1 test", "1 test, ...".
TEST(SummaryTest, OneTestIsSingular) {
  RunRecord record;
  record.prior = {0, 1, 0, 1};
  record.boxes.push_back({BoxClass::Boundary, record.prior, 0, false, 0, 0});
  record.stoppedAfter = 1;
  EXPECT_NE(summaryText(record, summarize(record)).find("stopped after 1 test: "),
            std::string::npos);
  record.stoppedAfter = 2;
  EXPECT_NE(summaryText(record, summarize(record)).find("stopped after 2 tests: "),
            std::string::npos);

  Certification c;
  // One check per box of the record, in the same order.
  c.boxes.assign(record.boxes.size(), Check::Confirmed);
  // The number of tests printed is the sum of the three outcomes: 0 + 1 + 0 gives "1 test" here,
  // and the two confirmed below give "2 tests".
  c.feasible.undecided = 1;
  c.infeasible.confirmed = 2;
  const std::string text = certificationText(record, c);
  EXPECT_NE(text.find("certified feasible: 1 test, 0 confirmed, 1 undecided, 0 contradicted\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("certified infeasible: 2 tests, 2 confirmed,"), std::string::npos) << text;
}

// Keeps empty fields, so n separators always give n + 1 fields: "a,,b" becomes "a", "" and "b",
// and an empty line gives one empty field. Quotes have no special meaning.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1) {
    fields.push_back(line.substr(start, end - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// std::from_chars ignores the locale and rounds to the nearest double, so a text that identifies a
// double gives back that same double. The end pointer is checked too, since "0.1x" would otherwise
// pass as 0.1. A failed check is reported but does not stop the caller; text that is no number
// returns 0.
double readBack(const std::string& text) {
  double value = 0;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(r.ec, std::errc()) << text;
  EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
  return value;
}

// Every bound read back from the CSV is the same double, class and depth
// come back, in paint order.
TEST(BoxExportTest, CsvReadsBackToTheSameDoubles) {
  const RunRecord record = est::recordedPaving(3);
  const std::vector<std::string> lines = trace::splitLines(boxesCsv(record));
  // One header line plus one line per box; the loop below indexes lines[i + 1] on the strength of
  // this.
  ASSERT_EQ(lines.size(), record.boxes.size() + 1);
  EXPECT_EQ(lines[0], "class,p1_inf,p1_sup,p2_inf,p2_sup,depth");
  for (std::size_t i = 0; i < record.boxes.size(); ++i) {
    const SettledBox& s = record.boxes[i];
    const std::vector<std::string> f = split(lines[i + 1], ',');
    ASSERT_EQ(f.size(), 6u) << lines[i + 1];
    EXPECT_EQ(f[0], className(s.cls));
    const BoxBounds back{readBack(f[1]), readBack(f[2]), readBack(f[3]), readBack(f[4])};
    EXPECT_EQ(back, s.bounds) << lines[i + 1];
    EXPECT_EQ(f[5], std::to_string(s.depth));
  }
}

// 0.1 + 0.2 is a different double from 0.3, so it needs all 17 digits, while 0.01 + 0.005 gets by
// with "0.015".
TEST(BoxExportTest, ShortestTextIsShortAndExact) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"},
               {-2, "-2"},
               {0.01 + 0.005, "0.015"},
               {1.0 / 3, "0.3333333333333333"},
               {0.1 + 0.2, "0.30000000000000004"},
               {-0.0, "-0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(shortestText(c.value), c.text);
    // Since -0.0 == 0.0, this comparison cannot see a lost sign; the text comparison above does.
    EXPECT_EQ(readBack(shortestText(c.value)), c.value);
  }
}

// The export stops at the first piece that cannot be written, and writes
// nothing after the gap.
TEST(BoxExportTest, StopsAtTheFirstFailedPiece) {
  RunRecord record;
  // Enough boxes that the export needs more than one piece; with a single piece the refusal below
  // would never happen.
  for (int i = 0; i < 2000; ++i) {
    record.boxes.push_back({BoxClass::Feasible, {0.1 * i, 0.1 * i + 0.1, 1, 2}, 3});
  }
  int pieces = 0;
  std::string written;
  const bool ok = writeBoxesCsv(record, nullptr, [&](std::string_view piece) {
    ++pieces;
    // The second piece is counted but refused and not kept, so written holds the first piece
    // alone.
    if (pieces == 2) {
      return false;
    }
    written += piece;
    return true;
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(pieces, 2) << "pieces offered after a failure";
  // What was accepted must be an exact prefix of the full CSV.
  EXPECT_EQ(written, boxesCsv(record).substr(0, written.size()));
}

TEST(BoxExportTest, CertifiedColumnMarksEveryBox) {
  const RunRecord record = est::recordedPaving(4);
  Certification c = certify(record);
  // One decided box marked as a failed check, as a contradiction would.
  std::size_t marked = 0;
  // Finds the first decided box; this relies on the q = 4 paving having at least one box that is
  // not Boundary.
  while (record.boxes[marked].cls == BoxClass::Boundary) {
    ++marked;
  }
  c.boxes[marked] = Check::Contradicted;
  const std::vector<std::string> lines = trace::splitLines(boxesCsv(record, &c));
  EXPECT_EQ(lines[0], "class,p1_inf,p1_sup,p2_inf,p2_sup,depth,certified");
  for (std::size_t i = 0; i < record.boxes.size(); ++i) {
    const std::string last = split(lines[i + 1], ',').back();
    // Boundary boxes carry no claim to check, so they stay "untested"; apart from the marked one,
    // certify must have confirmed each decided box of this run.
    const char* expected = record.boxes[i].cls == BoxClass::Boundary ? "untested"
                           : i == marked                             ? "contradicted"
                                                                     : "confirmed";
    EXPECT_EQ(last, expected) << "box " << i;
  }
}

}  // namespace
