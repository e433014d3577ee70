/*
 * Draws random intervals from fixed seeds and checks interval arithmetic, sqr, sqrt, exp and
 * bisect. For the operations, a Sampler makes the operands and picks points in them; the same
 * operation on plain doubles must then land in the interval result, as encloses decides. The
 * bisection test instead compares the two halves with their parent field by field. Within a test
 * the draws come from one generator in turn, so adding or moving a draw changes the operands that
 * follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "IntervalFields.h"
#include "IntervalPrinting.h"
#include "interval/Arithmetic.h"
#include "interval/Box.h"
#include "interval/Interval.h"

// Enclosure: for random operands, s op t for sampled s and t lies in the
// interval result. Bounds are rounded to nearest, not outward, so the result
// is widened by a few ulps before the check.

namespace {

constexpr std::uint64_t kSeed = 0x5151'2024;
constexpr int kRounds = 3000;
constexpr int kUlps = 4;

// An empty result encloses nothing, and a NaN v fails both comparisons, so an undefined point
// value counts as a miss. Stepping by nextafter makes the slack grow with the size of the bound.
bool encloses(const Interval& r, double v) {
  double lo = r.inf();
  double hi = r.sup();
  for (int i = 0; i < kUlps; ++i) {
    lo = std::nextafter(lo, -std::numeric_limits<double>::infinity());
    hi = std::nextafter(hi, std::numeric_limits<double>::infinity());
  }
  return !r.empty() && lo <= v && v <= hi;
}

class Sampler {
 public:
  explicit Sampler(std::uint64_t seed) : rng_(seed) {}

  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
  }

  // A proper interval inside [lo, hi].
  Interval proper(double lo, double hi) {
    for (;;) {
      const double a = uniform(lo, hi);
      const double b = uniform(lo, hi);
      // Equal draws would make a point, which operand does on purpose, so they are drawn again. lo
      // must be below hi, or the loop would not end.
      if (a != b) {
        return Interval(a, b);
      }
    }
  }

  // Mostly proper, now and then a point, so the point paths are met too.
  Interval operand(double lo, double hi) {
    if (std::uniform_int_distribution<int>(0, 7)(rng_) == 0) {
      return Interval(uniform(lo, hi));
    }
    return proper(lo, hi);
  }

  // An operand that does not contain 0: magnitudes in [0.1, 10], random sign.
  Interval divisor() {
    // Negation swaps the ends, so [2, 5] becomes [-5, -2] and neither form reaches 0.
    const Interval m = operand(0.1, 10.0);
    return std::uniform_int_distribution<int>(0, 1)(rng_) == 0 ? m : -m;
  }

  // Both ends of [lo, hi] and a few values between them.
  std::vector<double> samples(double lo, double hi) {
    std::vector<double> s = {lo, hi};
    for (int i = 0; i < 4; ++i) {
      // Rounding in lo + (hi - lo) * u can step past hi; without the clamp a sample outside the
      // operand could fail a correct result. For a point operand all six values are equal.
      s.push_back(std::clamp(lo + (hi - lo) * uniform(0.0, 1.0), lo, hi));
    }
    return s;
  }
  std::vector<double> samples(const Interval& x) { return samples(x.inf(), x.sup()); }

 private:
  std::mt19937_64 rng_;
};

using BinaryOp = Interval (*)(const Interval&, const Interval&);
using PointOp = double (*)(double, double);

struct BinaryProperty {
  const char* name;
  BinaryOp op;
  PointOp pointOp;
  bool divisorAwayFromZero;
};

TEST(IntervalEnclosure, ArithmeticContainsEverySampledResult) {
  const BinaryProperty properties[] = {
      {"+", [](const Interval& x, const Interval& y) { return x + y; },
       [](double s, double t) { return s + t; }, false},
      {"-", [](const Interval& x, const Interval& y) { return x - y; },
       [](double s, double t) { return s - t; }, false},
      {"*", [](const Interval& x, const Interval& y) { return x * y; },
       [](double s, double t) { return s * t; }, false},
      {"/", [](const Interval& x, const Interval& y) { return x / y; },
       [](double s, double t) { return s / t; }, true},
  };
  Sampler sampler(kSeed);
  for (const BinaryProperty& p : properties) {
    for (int round = 0; round < kRounds; ++round) {
      const Interval x = sampler.operand(-10.0, 10.0);
      const Interval y = p.divisorAwayFromZero ? sampler.divisor() : sampler.operand(-10.0, 10.0);
      const Interval r = p.op(x, y);
      for (const double s : sampler.samples(x)) {
        // Six values of s and six of t give 36 pairs, the four pairs of ends among them. For [-2,
        // 3] * [-4, 5] those give 8, -10, -12 and 15, so the result must reach from -12 to 15.
        for (const double t : sampler.samples(y)) {
          const double v = p.pointOp(s, t);
          ASSERT_TRUE(encloses(r, v))
              << "round " << round << ": " << x << ' ' << p.name << ' ' << y << " = " << r
              << " misses " << s << ' ' << p.name << ' ' << t << " = " << v;
        }
      }
    }
  }
}

TEST(IntervalEnclosure, ElementaryFunctionsContainEverySampledResult) {
  Sampler sampler(kSeed + 1);
  for (int round = 0; round < kRounds; ++round) {
    const Interval x = sampler.operand(-10.0, 10.0);
    const Interval sq = sqr(x);
    for (const double s : sampler.samples(x)) {
      ASSERT_TRUE(encloses(sq, s * s))
          << "round " << round << ": sqr " << x << " = " << sq << " misses " << s << "^2";
    }

    const Interval root = sqrt(x);
    // The root covers the part of x from 0 up: for [-4, 9] it must hold 0 to 3, and for [-4, -1]
    // it must be empty. Cutting the samples at 0 keeps std::sqrt from returning NaN.
    if (x.sup() < 0) {
      ASSERT_TRUE(root.empty()) << "round " << round << ": sqrt " << x << " = " << root;
    } else {
      for (const double s : sampler.samples(std::max(x.inf(), 0.0), x.sup())) {
        ASSERT_TRUE(encloses(root, std::sqrt(s)))
            << "round " << round << ": sqrt " << x << " = " << root << " misses sqrt " << s;
      }
    }

    // Below the cap: bounds up to 18, where e^t stays under 99999999.
    const Interval e = sampler.operand(-20.0, 18.0);
    const Interval ex = exp(e);
    for (const double s : sampler.samples(e)) {
      ASSERT_TRUE(encloses(ex, std::exp(s)))
          << "round " << round << ": exp " << e << " = " << ex << " misses exp " << s;
    }
  }
}

TEST(BoxBisectionProperty, HalvesCoverTheParentAndShareTheMidpoint) {
  Sampler sampler(kSeed + 2);
  for (int round = 0; round < kRounds; ++round) {
    const int dim = round % 2 == 0 ? 2 : 6;
    box x(dim, true);
    for (int i = 1; i <= dim; ++i) {
      x.item(i) = sampler.operand(-10.0, 10.0);
    }
    // The dimension repeats every 2 rounds and this flag every 3, so six rounds meet both sizes
    // with and without it.
    x.empty = round % 3 == 0;
    // Both halves start with two components, so a parent of six also checks that bisect gives them
    // its dimension.
    box left(2, true);
    box right(2, true);
    bisect(x, left, right);
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ": x " << x << "\nleft " << left << "\nright " << right);

    const int k = x.widestComponent();
    for (int i = 1; i <= dim; ++i) {
      ASSERT_GE(x.item(k).width(), x.item(i).width()) << "component " << i << " is wider";
    }
    ASSERT_EQ(left.dim, dim);
    ASSERT_EQ(right.dim, dim);
    ASSERT_EQ(left.empty, x.empty);
    ASSERT_EQ(right.empty, x.empty);
    for (int i = 1; i <= dim; ++i) {
      if (i != k) {
        ASSERT_TRUE(sameFields(left.item(i), x.item(i))) << "left component " << i;
        ASSERT_TRUE(sameFields(right.item(i), x.item(i))) << "right component " << i;
      }
    }

    const Interval& whole = x.item(k);
    const Interval& lower = left.item(k);
    const Interval& upper = right.item(k);
    // The halves must meet exactly at mid(): [-3, 5] gives [-3, 1] and [1, 5]. If even the widest
    // component is a point, m equals both ends, so the order checks below are not strict.
    const double m = whole.mid();
    ASSERT_EQ(lower.inf(), whole.inf());
    ASSERT_EQ(upper.sup(), whole.sup());
    ASSERT_EQ(lower.sup(), m);
    ASSERT_EQ(upper.inf(), m);
    ASSERT_LE(whole.inf(), m);
    ASSERT_LE(m, whole.sup());
    for (const double s : sampler.samples(whole)) {
      ASSERT_TRUE(subset(Interval(s), lower) || subset(Interval(s), upper)) << s << " is lost";
    }
  }
}

}  // namespace
