// The outward-rounded arithmetic against MPFI at 200 bits: every result must
// hold the 200-bit enclosure of the exact range of the same operation (which
// holds the exact range). A 200-bit bound lies beyond a double bound only
// when the double bound cuts into the exact range, so a failure is a real
// fault, never a rounding artefact of the reference.
#include <mpfi.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "interval/Interval.h"
#include "interval/Outward.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kMinNormal = std::numeric_limits<double>::min();
constexpr int kBits = 200;

std::string show(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

std::string show(const Interval& x) {
  if (x.empty()) {
    return "empty";
  }
  return "[" + show(x.inf()) + ", " + show(x.sup()) + "]";
}

std::string name(TriBool v) {
  return v == TriTrue ? "TriTrue" : v == TriFalse ? "TriFalse" : "TriMaybe";
}

// One MPFI interval at 200 bits that owns its limbs.
class Big {
 public:
  Big() { mpfi_init2(v_, kBits); }
  explicit Big(const Interval& x) : Big() { mpfi_interv_d(v_, x.inf(), x.sup()); }
  explicit Big(const char* decimal) : Big() { mpfi_set_str(v_, decimal, 10); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  ~Big() { mpfi_clear(v_); }
  mpfi_ptr get() { return v_; }
  [[nodiscard]] std::string text() const {
    return "[" + show(mpfr_get_d(&v_->left, MPFR_RNDD)) + ", " +
           show(mpfr_get_d(&v_->right, MPFR_RNDU)) + "]";
  }
  [[nodiscard]] bool nan() const { return mpfi_nan_p(v_) != 0; }
  [[nodiscard]] mpfr_srcptr left() const { return &v_->left; }
  [[nodiscard]] mpfr_srcptr right() const { return &v_->right; }

 private:
  mpfi_t v_;
};

// r holds the reference, read back through comparisons with the doubles.
testing::AssertionResult holds(const Interval& r, const Big& exact) {
  if (exact.nan()) {  // 0 / 0: only the whole line is safe
    return r.inf() == -kInf && r.sup() == kInf
               ? testing::AssertionSuccess()
               : testing::AssertionFailure() << show(r) << " for an undefined range";
  }
  if (!r.empty() && mpfr_cmp_d(exact.left(), r.inf()) >= 0 &&
      mpfr_cmp_d(exact.right(), r.sup()) <= 0) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << show(r) << " does not hold the 200-bit range " << exact.text();
}

// Adversarial finite bounds: the measurement bounds' doubles and their neighbours,
// signed zeros, the ends of the double range, the exponential's overflow
// and underflow thresholds, and ordinary values.
std::vector<double> adversarialValues() {
  std::vector<double> v = {0.0,     -0.0,   1.0,    -1.0,  2.0,    0.5,        -0.5,         6.283,
                           0.2,     0.3,    0.1,    0.4,   3.9999, 4.0001,     3.9789909279, 20.0,
                           18.42,   709.78, 709.8,  -708,  -745.1, -745.2,     -1e4,         1e-300,
                           -1e-300, 1e300,  -1e300, kTiny, -kTiny, kMinNormal, kMax,         -kMax,
                           1e-20,   -1e-20, 1e20,   7.9,   8.0,    0.01,       3.0,          -2.0};
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    v.push_back(outward::nextUp(v[i]));
    v.push_back(outward::nextDown(v[i]));
  }
  // Operands are real intervals: no infinite bound (results may have them).
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); }), v.end());
  return v;
}

// Every ordered pair of adversarial values, points included.
std::vector<Interval> adversarialIntervals() {
  const std::vector<double> v = adversarialValues();
  std::vector<Interval> out;
  for (const double a : v) {
    for (const double b : v) {
      if (a <= b) {
        out.emplace_back(a, b);
      }
    }
  }
  return out;
}

// Random intervals of every scale: log-uniform magnitudes, random signs,
// widths from a few ulps to many orders of magnitude, points.
class RandomIntervals {
 public:
  explicit RandomIntervals(std::uint64_t seed) : rng_(seed) {}

  double value(double maxExponent) {
    const double magnitude =
        std::pow(10.0, std::uniform_real_distribution<>(-maxExponent, maxExponent)(rng_));
    return coin() ? magnitude : -magnitude;
  }

  Interval next(double maxExponent = 30) {
    const double a = value(maxExponent);
    switch (std::uniform_int_distribution<>(0, 3)(rng_)) {
      case 0:
        return Interval(a);
      case 1: {  // a few ulps wide
        double b = a;
        for (int i = std::uniform_int_distribution<>(1, 4)(rng_); i > 0; --i) {
          b = outward::nextUp(b);
        }
        return Interval(a, b);
      }
      case 2:  // relative width from 1e-12 to 1
        return Interval(
            a, a + std::fabs(a) * std::pow(10.0, std::uniform_real_distribution<>(-12, 0)(rng_)));
      default:
        return Interval(a, value(maxExponent));
    }
  }

 private:
  bool coin() { return std::uniform_int_distribution<>(0, 1)(rng_) == 1; }
  std::mt19937_64 rng_;
};

constexpr std::uint64_t kSeed = 0x7e4a'4d01;
constexpr int kRandomRounds = 20000;

using Binary = Interval (*)(const Interval&, const Interval&) noexcept;
using BigBinary = int (*)(mpfi_ptr, mpfi_srcptr, mpfi_srcptr);

struct BinaryCase {
  const char* name;
  Binary ours;
  BigBinary reference;
};
constexpr BinaryCase kBinary[] = {{"add", outward::add, mpfi_add},
                                  {"sub", outward::sub, mpfi_sub},
                                  {"mul", outward::mul, mpfi_mul},
                                  {"div", outward::div, mpfi_div}};

testing::AssertionResult binaryHolds(const BinaryCase& op, const Interval& x, const Interval& y) {
  Big bx(x);
  Big by(y);
  Big exact;
  op.reference(exact.get(), bx.get(), by.get());
  const testing::AssertionResult r = holds(op.ours(x, y), exact);
  if (!r) {
    return testing::AssertionFailure()
           << show(x) << " " << op.name << " " << show(y) << ": " << r.message();
  }
  return r;
}

using Unary = Interval (*)(const Interval&) noexcept;

Interval cube(const Interval& x) noexcept {
  return outward::pow(x, 3);
}
Interval fourth(const Interval& x) noexcept {
  return outward::pow(x, 4);
}
Interval seventh(const Interval& x) noexcept {
  return outward::pow(x, 7);
}

// x^n from its bounds' powers rounded outward: a power's range is reached at
// the bounds, or at 0 for an even one.
void power(Big& exact, const Interval& x, long n) {
  const double a = x.inf();
  const double b = x.sup();
  double lo = a;
  double hi = b;
  if (n % 2 == 0 && a < 0) {
    lo = b <= 0 ? b : 0.0;
    hi = b <= 0 ? a : std::max(-a, b);
  }
  mpfi_ptr r = exact.get();
  mpfr_set_d(&r->left, lo, MPFR_RNDD);
  mpfr_pow_si(&r->left, &r->left, n, MPFR_RNDD);
  mpfr_set_d(&r->right, hi, MPFR_RNDU);
  mpfr_pow_si(&r->right, &r->right, n, MPFR_RNDU);
}

// The reference of a unary function; sqrt and log are taken on the part of
// x where they are defined (MPFI gives NaN for the rest).
void reference(Unary f, Big& exact, const Interval& x) {
  if (f == outward::sqrt || f == outward::log) {
    Big clipped(Interval(std::max(x.inf(), 0.0), x.sup()));
    (f == outward::sqrt ? mpfi_sqrt : mpfi_log)(exact.get(), clipped.get());
    return;
  }
  if (f == cube || f == fourth || f == seventh) {
    power(exact, x, f == cube ? 3 : f == fourth ? 4 : 7);
    return;
  }
  Big bx(x);
  if (f == outward::sqr) {
    mpfi_sqr(exact.get(), bx.get());
  } else if (f == outward::exp) {
    mpfi_exp(exact.get(), bx.get());
  } else if (f == outward::sin) {
    mpfi_sin(exact.get(), bx.get());
  } else if (f == outward::cos) {
    mpfi_cos(exact.get(), bx.get());
  } else {
    mpfi_neg(exact.get(), bx.get());
  }
}

struct UnaryCase {
  const char* name;
  Unary ours;
};
constexpr UnaryCase kUnary[] = {
    {"neg", outward::neg}, {"sqr", outward::sqr}, {"sqrt", outward::sqrt}, {"exp", outward::exp},
    {"log", outward::log}, {"sin", outward::sin}, {"cos", outward::cos},   {"^3", cube},
    {"^4", fourth},        {"^7", seventh}};

testing::AssertionResult unaryHolds(const UnaryCase& op, const Interval& x) {
  const Interval r = op.ours(x);
  if ((op.ours == outward::sqrt && x.sup() < 0) || (op.ours == outward::log && x.sup() <= 0)) {
    return r.empty() ? testing::AssertionSuccess()
                     : testing::AssertionFailure() << op.name << " " << show(x) << " is not empty";
  }
  Big exact;
  reference(op.ours, exact, x);
  const testing::AssertionResult held = holds(r, exact);
  if (!held) {
    return testing::AssertionFailure() << op.name << " " << show(x) << ": " << held.message();
  }
  return held;
}

TEST(OutwardTest, EveryOperationHoldsTheExactRangeOnAdversarialOperands) {
  const std::vector<Interval> operands = adversarialIntervals();
  // Pairs of every interval with a subset that keeps the run short but still
  // meets every value on both sides.
  for (std::size_t i = 0; i < operands.size(); ++i) {
    for (const UnaryCase& op : kUnary) {
      ASSERT_TRUE(unaryHolds(op, operands[i]));
    }
    for (std::size_t j = i % 61; j < operands.size(); j += 61) {
      for (const BinaryCase& op : kBinary) {
        ASSERT_TRUE(binaryHolds(op, operands[i], operands[j]));
      }
    }
  }
}

TEST(OutwardTest, EveryOperationHoldsTheExactRangeOnRandomOperands) {
  RandomIntervals random(kSeed);
  for (int round = 0; round < kRandomRounds; ++round) {
    const Interval x = random.next();
    const Interval y = random.next();
    for (const BinaryCase& op : kBinary) {
      ASSERT_TRUE(binaryHolds(op, x, y)) << "round " << round;
    }
    for (const UnaryCase& op : kUnary) {
      ASSERT_TRUE(unaryHolds(op, x)) << "round " << round;
    }
    // The exponential where it neither overflows nor underflows entirely.
    ASSERT_TRUE(unaryHolds(kUnary[3], random.next(2.9))) << "round " << round;
  }
}

// Unbounded results are infinite, never the marker 99999999 nor the cap.
TEST(OutwardTest, UnboundedResultsAreInfinite) {
  struct Case {
    const char* name;
    Interval result;
    Interval expected;
  };
  const Case cases[] = {
      {"[1, 2] / [0, 1]", outward::div(Interval(1, 2), Interval(0, 1)), Interval(1, kInf)},
      {"[1, 2] / [-1, 0]", outward::div(Interval(1, 2), Interval(-1, 0)), Interval(-kInf, -1)},
      {"[-2, -1] / [0, 1]", outward::div(Interval(-2, -1), Interval(0, 1)), Interval(-kInf, -1)},
      {"[-2, -1] / [-1, 0]", outward::div(Interval(-2, -1), Interval(-1, 0)), Interval(1, kInf)},
      {"[0, 1] / [0, 1]", outward::div(Interval(0, 1), Interval(0, 1)), Interval(0, kInf)},
      {"[-1, 2] / [0, 1]", outward::div(Interval(-1, 2), Interval(0, 1)), Interval(-kInf, kInf)},
      {"[1, 2] / [-1, 1]", outward::div(Interval(1, 2), Interval(-1, 1)), Interval(-kInf, kInf)},
      {"[1, 2] / 0", outward::div(Interval(1, 2), Interval(0.0)), Interval(-kInf, kInf)},
      {"exp [800, 900]", outward::exp(Interval(800, 900)), Interval(outward::nextDown(kMax), kInf)},
      {"exp -1e4", outward::exp(Interval(-1e4)), Interval(0, 4 * kTiny)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bounds within the widening of the expected ones.
    EXPECT_LE(c.result.inf(), c.expected.inf()) << show(c.result);
    EXPECT_GE(c.result.sup(), c.expected.sup()) << show(c.result);
    if (std::isfinite(c.expected.inf())) {
      EXPECT_GE(c.result.inf(), outward::nextDown(outward::nextDown(c.expected.inf())))
          << show(c.result);
    } else {
      EXPECT_EQ(c.result.inf(), -kInf);
    }
    if (std::isfinite(c.expected.sup())) {
      EXPECT_LE(c.result.sup(), outward::nextUp(outward::nextUp(c.expected.sup())))
          << show(c.result);
    } else {
      EXPECT_EQ(c.result.sup(), kInf);
    }
  }
  // The nearest arithmetic's cap does not apply: exp [19, 21] reaches e^21.
  const Interval e = outward::exp(Interval(19, 21));
  EXPECT_LE(e.inf(), std::exp(19.0));
  EXPECT_GE(e.sup(), std::exp(21.0));
}

TEST(OutwardTest, NextStepsAreTheAdjacentDoubles) {
  for (const double v : adversarialValues()) {
    SCOPED_TRACE(show(v));
    EXPECT_EQ(outward::nextUp(v), std::nextafter(v, kInf));
    EXPECT_EQ(outward::nextDown(v), std::nextafter(v, -kInf));
  }
  EXPECT_EQ(outward::nextUp(kInf), kInf);
  EXPECT_EQ(outward::nextDown(-kInf), -kInf);
  EXPECT_EQ(outward::nextUp(-kInf), -kMax);
  EXPECT_EQ(outward::nextDown(kInf), kMax);
  EXPECT_TRUE(std::isnan(outward::nextUp(std::nan(""))));
}

// A decimal is enclosed by the doubles either side of it, or is the point
// when it is a double.
TEST(OutwardTest, DecimalsAreEnclosedTightly) {
  struct Case {
    const char* text;
    bool isDouble;
  };
  const Case cases[] = {
      {"0", true},
      {"-0", true},
      {"2", true},
      {"-1", true},
      {"0.5", true},
      {"-0.5", true},
      {"0.2", false},
      {"0.3", false},
      {"0.1", false},
      {"0.4", false},
      {"6.283", false},
      {"-0.1", false},
      {"0.000", true},
      {"00012.2500", true},
      {"123456789.123456789", false},
      {"9007199254740993", false},  // 2^53 + 1
      {"1.0000000000000000000000001", false},
      {"0.99999999999999999999", false},
      {"1.00000000000000011102230246251565404236316680908203125", false},   // halfway
      {"0.1000000000000000055511151231257827021181583404541015625", true},  // the double 0.1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Interval e = outward::enclose(c.text);
    ASSERT_FALSE(e.empty());
    EXPECT_TRUE(holds(e, Big(c.text)));
    if (c.isDouble) {
      EXPECT_FALSE(e.nonDegenerate()) << show(e);
    } else {
      EXPECT_EQ(outward::nextUp(e.inf()), e.sup()) << show(e);
    }
  }
}

TEST(OutwardTest, TextThatIsNoPlainDecimalEnclosesTheWholeLine) {
  for (const char* text :
       {"", "-", ".5", "1.", "1e3", " 1", "+1", "0x1", "1,5", "--1", "inf", "1.5.2"}) {
    SCOPED_TRACE(text);
    const Interval e = outward::enclose(text);
    EXPECT_EQ(e.inf(), -kInf);
    EXPECT_EQ(e.sup(), kInf);
  }
}

// The measurement [0.1, 0.2] through the enclosures of its decimals, against
// predictions with bounds at and next to the doubles nearest 0.1 and 0.2:
// TriTrue needs the inner side of both enclosures, TriFalse the outer side.
TEST(OutwardTest, InsideIsTrueOnlyWithinAndFalseOnlyBeyondTheExactBounds) {
  const Interval lower = outward::enclose("0.1");
  const Interval upper = outward::enclose("0.2");
  const double l = 0.1;  // above the decimal 0.1
  const double u = 0.2;  // above the decimal 0.2
  const auto up = outward::nextUp;
  const auto down = outward::nextDown;
  struct Case {
    const char* name;
    Interval y;
    TriBool expected;
  };
  const Case cases[] = {
      {"[0.1, below 0.2]", Interval(l, down(u)), TriTrue},
      {"[0.1, 0.2]: 0.2 is above the decimal", Interval(l, u), TriMaybe},
      {"[below 0.1, below 0.2]: below the decimal 0.1", Interval(down(l), down(u)), TriMaybe},
      {"the point 0.2, above the decimal but not above its enclosure", Interval(u), TriMaybe},
      {"the point above 0.2", Interval(up(u)), TriFalse},
      {"the point below 0.1, on the enclosure", Interval(down(l)), TriMaybe},
      {"the point two below 0.1", Interval(down(down(l))), TriFalse},
      {"[two below 0.1, below 0.1]", Interval(down(down(l)), down(l)), TriMaybe},
      {"[0.15, 0.15]", Interval(0.15), TriTrue},
      {"[0, 1] across both", Interval(0, 1), TriMaybe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TriBool v = outward::inside(c.y, lower, upper);
    EXPECT_EQ(name(v), name(c.expected)) << show(c.y);
    // Whatever is expected, the verdict must hold for the decimals.
    const Big l200("0.1");
    const Big u200("0.2");
    if (v == TriTrue) {
      EXPECT_TRUE(mpfr_cmp_d(l200.right(), c.y.inf()) <= 0 &&
                  mpfr_cmp_d(u200.left(), c.y.sup()) >= 0);
    }
    if (v == TriFalse) {
      EXPECT_TRUE(mpfr_cmp_d(l200.left(), c.y.sup()) > 0 ||
                  mpfr_cmp_d(u200.right(), c.y.inf()) < 0);
    }
  }
  Interval none;
  none.setEmpty(true);
  EXPECT_EQ(outward::inside(none, lower, upper), TriFalse);
  EXPECT_EQ(outward::inside(Interval(std::nan(""), 0.15), lower, upper), TriMaybe);
}

}  // namespace
