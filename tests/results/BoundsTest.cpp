// Guaranteed bounds stay guarantees: sums and products rounded toward a
// side never cross the exact value, and printed bounds never cross the
// double they print.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "estimator/EstimatorSupport.h"
#include "results/Bounds.h"
#include "results/Summary.h"

namespace {

double parsed(const std::string& text) {
  double value = 0;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(r.ec, std::errc()) << text;
  EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
  return value;
}

std::string nearestText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

struct TextCase {
  double value;
  const char* down;
  const char* up;
};

TEST(BoundTextTest, RoundsTheExactValueTowardItsSide) {
  const TextCase cases[] = {
      {0.63408498765, "0.634084", "0.634085"},  // printed to nearest, the lower bound rose
      {0.73374449, "0.733744", "0.733745"},     // ... and the upper bound fell
      {0.5, "0.5", "0.5"},                      // exact: both the same
      {0.1, "0.1", "0.100001"},                 // the double is above 1/10
      {0.0001, "0.0001", "0.000100001"},        // fixed notation down to 1e-4, as %g
      {1e-5, "1e-05", "1.00001e-05"},           // then an exponent
      {2.0000000000040003e-08, "2e-08", "2.00001e-08"},
      {9.9999951, "9.99999", "10"},   // the carry adds a digit before the point
      {999999.7, "999999", "1e+06"},  // ... or moves to an exponent
      {123456, "123456", "123456"},   // six digits, exact
      {1234567, "1.23456e+06", "1.23457e+06"},
      {-1.2345678, "-1.23457", "-1.23456"},  // down is away from zero below it
      {29.9, "29.8999", "29.9"},             // the double is below 299/10
      {0, "0", "0"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(nearestText(c.value));
    EXPECT_EQ(boundText(c.value, Toward::Down), c.down);
    EXPECT_EQ(boundText(c.value, Toward::Up), c.up);
  }
}

// On values of every magnitude: each text reads back on its side of the
// value (rounding of the text to a double cannot cross the value, since it
// is monotonic), and one of the two is printf's nearest text.
TEST(BoundTextTest, EachSideReadsBackOnItsSideAndOneIsTheNearest) {
  std::mt19937_64 random(18);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    const double v = std::ldexp(mantissa(random), exponent(random));
    const std::string down = boundText(v, Toward::Down);
    const std::string up = boundText(v, Toward::Up);
    ASSERT_LE(parsed(down), v) << down << " for " << nearestText(v);
    ASSERT_GE(parsed(up), v) << up << " for " << nearestText(v);
    const std::string nearest = nearestText(v);
    ASSERT_TRUE(down == nearest || up == nearest) << down << " " << nearest << " " << up;
    for (const int digits : {1, 3, 10, 17}) {
      ASSERT_LE(parsed(boundText(v, Toward::Down, digits)), v) << digits << " digits";
      ASSERT_GE(parsed(boundText(v, Toward::Up, digits)), v) << digits << " digits";
    }
  }
}

// The exact sum and product of two doubles fit in a binary128 (113 bits):
// the reference for the directed ones.
using Exact = __float128;

TEST(DirectedArithmeticTest, SumsAndProductsBoundTheExactResultTightly) {
  std::mt19937_64 random(18);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-20, 20);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 100000; ++i) {
    const double a = std::ldexp(mantissa(random), exponent(random));
    // Often close to a, so that sums cancel and some results are exact.
    const double b = i % 3 == 0   ? -a * (1 + std::ldexp(mantissa(random), -40))
                     : i % 3 == 1 ? std::ldexp(mantissa(random), exponent(random))
                                  : std::ldexp(std::round(mantissa(random) * 64), -6);
    const struct {
      const char* name;
      Exact exact;
      double down;
      double up;
    } results[] = {
        {"sum", static_cast<Exact>(a) + static_cast<Exact>(b), addToward(a, b, Toward::Down),
         addToward(a, b, Toward::Up)},
        {"product", static_cast<Exact>(a) * static_cast<Exact>(b), mulToward(a, b, Toward::Down),
         mulToward(a, b, Toward::Up)},
    };
    for (const auto& r : results) {
      SCOPED_TRACE(std::string(r.name) + " of " + std::to_string(a) + " and " + std::to_string(b));
      ASSERT_LE(static_cast<Exact>(r.down), r.exact);
      ASSERT_GE(static_cast<Exact>(r.up), r.exact);
      // The tightest bounds: equal when the result is a double, else neighbours.
      if (static_cast<Exact>(r.down) == r.exact) {
        ASSERT_EQ(r.down, r.up);
      } else {
        ASSERT_EQ(std::nextafter(r.down, kInf), r.up);
      }
    }
  }
}

// Products so small that their error is no longer a double are still
// bounded, by a whole step.
TEST(DirectedArithmeticTest, ProductsBelowTheNormalRangeStayBounds) {
  const double tiny = 0x1p-540;
  const Exact exact = static_cast<Exact>(tiny) * static_cast<Exact>(tiny * 3);
  EXPECT_LE(static_cast<Exact>(mulToward(tiny, tiny * 3, Toward::Down)), exact);
  EXPECT_GE(static_cast<Exact>(mulToward(tiny, tiny * 3, Toward::Up)), exact);
  EXPECT_GT(mulToward(tiny, tiny * 3, Toward::Up), 0);
  EXPECT_EQ(areaToward({0, 0x1p-540, 0, 0x1p-540}, Toward::Down), 0);
  EXPECT_GT(areaToward({0, 0x1p-540, 0, 0x1p-540}, Toward::Up), 0);
}

// The directed sum of many areas stays on its side of the exact sum, and
// within a few ulps of the compensated one.
TEST(DirectedArithmeticTest, SumOfAreasBoundsTheExactSum) {
  const RunRecord record = est::recordedPaving(2);
  DirectedSum down(Toward::Down);
  DirectedSum up(Toward::Up);
  Exact exact = 0;
  for (const SettledBox& s : record.boxes) {
    const BoxBounds& b = s.bounds;
    down.add(areaToward(b, Toward::Down));
    up.add(areaToward(b, Toward::Up));
    exact += (static_cast<Exact>(b.p1Sup) - b.p1Inf) * (static_cast<Exact>(b.p2Sup) - b.p2Inf);
  }
  EXPECT_LE(static_cast<Exact>(down.value()), exact);
  EXPECT_GE(static_cast<Exact>(up.value()), exact);
  EXPECT_NEAR(down.value(), 29.9, 1e-11);
  EXPECT_NEAR(up.value(), 29.9, 1e-11);
}

// The certified bounds move every unconfirmed box to the boundary: a
// feasible one leaves the inner bound, an infeasible one joins the outer.
TEST(CertifiedAreaTest, UnconfirmedBoxesMoveToTheBoundary) {
  const RunRecord record = est::recordedPaving(2);
  const RunSummary plain = summarize(record);
  Certification c = certify(record);
  ASSERT_TRUE(c.allConfirmed());
  const CertifiedArea all = certifiedArea(record, c);
  EXPECT_EQ(all.unconfirmed, 0u);
  EXPECT_LE(all.inner, plain.innerArea());
  EXPECT_GE(all.outer, plain.outerArea());
  EXPECT_NEAR(all.inner, plain.innerArea(), 1e-12);
  EXPECT_NEAR(all.outer, plain.outerArea(), 1e-12);

  std::size_t feasible = 0;
  std::size_t infeasible = 0;
  std::size_t boundary = 0;
  while (record.boxes[feasible].cls != BoxClass::Feasible) {
    ++feasible;
  }
  while (record.boxes[infeasible].cls != BoxClass::Infeasible) {
    ++infeasible;
  }
  while (record.boxes[boundary].cls != BoxClass::Boundary) {
    ++boundary;
  }
  c.boxes[feasible] = Check::Undecided;
  c.boxes[infeasible] = Check::Contradicted;
  c.boxes[boundary] = Check::Undecided;  // no test decided it: nothing moves
  const CertifiedArea moved = certifiedArea(record, c);
  EXPECT_EQ(moved.unconfirmed, 2u);
  const auto area = [&](std::size_t i) {
    const BoxBounds& b = record.boxes[i].bounds;
    return (b.p1Sup - b.p1Inf) * (b.p2Sup - b.p2Inf);
  };
  EXPECT_NEAR(moved.inner, all.inner - area(feasible), 1e-12);
  EXPECT_NEAR(moved.outer, all.outer + area(infeasible), 1e-12);

  const std::string text = certificationText(record, c);
  EXPECT_NE(text.find("certified feasible set: " + boundText(moved.inner, Toward::Down) +
                      " <= area <= " + boundText(moved.outer, Toward::Up) +
                      " (unconfirmed boxes counted as boundary: 2)\n"),
            std::string::npos)
      << text;
}

// The plain bounds of the feasible set's area, which the summary, the JSON
// and the caption print, hold the exact sums of the boxes' exact areas, and
// the outer one is at most the prior's area rounded up. Rounded to nearest,
// the whole prior's inner bound came out 29.900000000000002, above its
// exact area (its bound 0.01 is a double just above 0.01).
TEST(PlainAreaTest, BoundsHoldTheExactAreas) {
  // The exact area of b, in binary128: the product of two exact widths.
  const auto exact = [](const BoxBounds& b) {
    return (static_cast<Exact>(b.p1Sup) - b.p1Inf) * (static_cast<Exact>(b.p2Sup) - b.p2Inf);
  };
  // Slivers of the p2 side 0.01 to 3, each area rounded up and the sum of
  // those rounded up again: past the prior's area rounded up.
  RunRecord slivers;
  slivers.prior = {0, 1, 0.01, 3};
  for (int i = 0; i < 1000; ++i) {
    slivers.boxes.push_back(
        {BoxClass::Boundary, {i / 1000.0, (i + 1) / 1000.0, 0.01, 3}, 10, false, 0, 0});
  }
  RunRecord stopped;
  RunRequest stop;
  stop.q = 2;
  stop.stopAfter = 500;
  runSivia(PlotFrame(), stop, ModeNone, RunOutputs(&stopped));
  ASSERT_TRUE(stopped.stoppedAfter);
  struct Case {
    const char* name;
    RunRecord record;
    const char* line;  // the summary's line, when the row checks it
  };
  const Case cases[] = {
      {"whole prior feasible", est::recordedPaving(6, Rule::AtMost),
       "feasible set: 29.8999 <= area <= 29.9001\n"},
      {"paving of q = 2", est::recordedPaving(2), "feasible set: 0.634084 <= area <= 0.733745\n"},
      {"stopped after 500 tests", stopped, nullptr},
      {"slivers summed past the prior", slivers, nullptr},
  };
  // binary128 sums of thousands of areas round too, far below a double's ulp.
  const Exact slack = 1 + static_cast<Exact>(std::ldexp(1.0, -100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunSummary s = summarize(c.record);
    Exact feasible = 0;
    Exact settled = 0;
    Exact infeasible = 0;
    for (const SettledBox& box : c.record.boxes) {
      feasible += box.cls == BoxClass::Feasible ? exact(box.bounds) : 0;
      infeasible += box.cls == BoxClass::Infeasible ? exact(box.bounds) : 0;
      settled += exact(box.bounds);
    }
    // A stopped run's unsettled part may hold feasible vectors too.
    const Exact outer = exact(c.record.prior) - infeasible -
                        (c.record.stoppedAfter ? 0 : exact(c.record.prior) - settled);
    EXPECT_TRUE(static_cast<Exact>(s.innerArea()) <= feasible * slack)
        << s.innerArea() << " above the feasible boxes' area";
    EXPECT_TRUE(static_cast<Exact>(s.outerArea()) * slack >= outer)
        << s.outerArea() << " below the feasible and boundary boxes' area";
    EXPECT_LE(s.outerArea(), areaToward(c.record.prior, Toward::Up));
    if (c.line != nullptr) {
      EXPECT_NE(summaryText(c.record, s).find(c.line), std::string::npos)
          << summaryText(c.record, s);
    }
  }
  // The slivers' row is a cap: their upward sum passes the prior's area.
  DirectedSum up(Toward::Up);
  for (const SettledBox& box : slivers.boxes) {
    up.add(areaToward(box.bounds, Toward::Up));
  }
  EXPECT_GT(up.value(), areaToward(slivers.prior, Toward::Up));
  EXPECT_EQ(summarize(slivers).outerArea(), areaToward(slivers.prior, Toward::Up));
}

// The readable summary prints the plain bounds outward too.
TEST(CertifiedAreaTest, SummaryPrintsThePlainBoundsOutward) {
  const RunRecord record = est::recordedPaving(2);
  const RunSummary s = summarize(record);
  const std::string text = summaryText(record, s);
  EXPECT_NE(text.find("feasible set: " + boundText(s.innerArea(), Toward::Down) +
                      " <= area <= " + boundText(s.outerArea(), Toward::Up) + "\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("feasible set: 0.634084 <= area <= 0.733745\n"), std::string::npos) << text;
}

}  // namespace
