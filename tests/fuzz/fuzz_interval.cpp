// Properties of the interval operations that must hold for any operands.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "interval/Arithmetic.h"
#include "interval/Box.h"
#include "interval/Interval.h"

namespace {

// Draws two intervals, a scale value and one sample point per interval from the fuzzer's bytes,
// then compares each interval result with the same operation done on the points in plain double
// arithmetic. All draws go through one reader that yields 0 once the input runs out, so inputs of
// any length work and changing the order of draws changes what a saved input means. Bound order is
// checked for all operands, while the enclosure and bisection checks come after the early return
// for empty ones. A broken property prints the result and aborts, which the fuzzer records as a
// crash.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The first byte read becomes the most significant, and a short input leaves zeros in the low
  // bytes. Any bit pattern can come out, NaN and infinities included, so value() filters the
  // result.
  double raw() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      bits = (bits << 8) | byte();
    }
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Values the system meets, markers and neighbours of the special cases.
constexpr double kSpecial[] = {0.0,         -0.0,  1.0,   -1.0,   0.5,   2.0,    -999.0,
                               -9999,       20.0,  19.0,  21.0,   18.42, 1e-300, -1e-300,
                               0.005,       0.01,  3.0,   -2.0,   8.0,   6.283,  99999999.0,
                               -99999999.0, 4.0e8, 1e-12, 0.0025, 7.95};

// A finite double of bounded magnitude, so that no bound can overflow: the
// system's values stay many orders of magnitude below that.
double value(Bytes& in) {
  const std::uint8_t kind = in.byte();
  // Kinds 0 to 95 index the table modulo its 26 entries: 6 and 32 both give -999. An exhausted
  // input reads kind 0 and so yields 0.0.
  if (kind < 96) {
    return kSpecial[kind % (sizeof kSpecial / sizeof kSpecial[0])];
  }
  double v = in.raw();
  // Rejected patterns become a whole number from -8 to 8 taken from kind: 96 leaves 11 modulo 17
  // and gives 3. Zero passes the lower limit on purpose, as it is not a tiny value.
  if (!std::isfinite(v) || std::fabs(v) > 1e100 || (v != 0 && std::fabs(v) < 1e-100)) {
    v = std::fmod(static_cast<double>(kind), 17.0) - 8.0;
  }
  return v;
}

Interval interval(Bytes& in) {
  // Kind 0 uses the one-value constructor, kind 1 marks a two-value interval empty, and the other
  // six keep both values as drawn, unsorted, so reversed bounds are tried too.
  const std::uint8_t kind = in.byte() % 8;
  if (kind == 0) {
    return Interval(value(in));
  }
  Interval r(value(in), value(in));
  if (kind == 1) {
    r.setEmpty(true);
  }
  return r;
}

[[noreturn]] void fail(const char* what, const Interval& r, double sample) {
  std::fprintf(stderr, "%s: result [%.17g, %.17g] nd=%d empty=%d, sample %.17g\n", what, r.inf(),
               r.supField(), r.nonDegenerate(), r.empty(), sample);
  std::abort();
}

// One rounding per operation, plus the rounding of the sample itself.
bool encloses(const Interval& r, double v) {
  if (!std::isfinite(v) || !std::isfinite(r.inf()) || !std::isfinite(r.sup())) {
    return true;  // overflow of the double range is outside what the operations promise
  }
  // The relative slack is about 1.8e-15, which widens a bound of 20 by about 3.6e-14. It vanishes
  // for a bound of 0, where the absolute 1e-300 takes over.
  const double slack = 8 * std::numeric_limits<double>::epsilon();
  const double lo = r.inf() - std::fabs(r.inf()) * slack - 1e-300;
  const double hi = r.sup() + std::fabs(r.sup()) * slack + 1e-300;
  return v >= lo && v <= hi;
}

void checkOrdered(const char* what, const Interval& r) {
  // Negating the comparison makes a NaN bound fail as well.
  if (r.nonDegenerate() && !(r.inf() <= r.supField())) {
    fail(what, r, 0);
  }
}

bool wholeLine(const Interval& r) {
  return r.nonDegenerate() && r.inf() == -99999999.0 && r.supField() == 99999999.0;
}

double sampleOf(const Interval& x, std::uint8_t s) {
  // The byte picks one of 17 evenly spaced positions, both ends included. For [2, 6] and byte 20,
  // lambda is 3/16 and the sample 2.75. The clamp below stops rounding from carrying the sample
  // past the upper bound.
  const double lambda = (s % 17) / 16.0;
  const double v = x.inf() + lambda * x.width();
  return v > x.sup() ? x.sup() : v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const Interval x = interval(in);
  const Interval y = interval(in);
  const double eps = value(in);
  const double s = sampleOf(x, in.byte());
  const double t = sampleOf(y, in.byte());

  // inside is decided by disjoint first, then subset.
  const TriBool v = inside(x, y);
  // Both equivalences together force the third value on partial overlap, as with [1, 3] and [2,
  // 5]. If disjoint and subset both hold, TriFalse is required.
  if ((v == TriFalse) != disjoint(x, y) || (v == TriTrue) != (!disjoint(x, y) && subset(x, y))) {
    fail("inside disagrees with disjoint/subset", x, 0);
  }

  const Interval sum = x + y;
  const Interval diff = x - y;
  const Interval prod = x * y;
  const Interval quot = x / y;
  const Interval sq = sqr(x);
  const Interval root = sqrt(x);
  const Interval ex = exp(x);
  const Interval infl = inflate(x, eps);
  for (const Interval* r : {&sum, &diff, &prod, &quot, &sq, &root, &ex, &infl}) {
    checkOrdered("unordered proper result", *r);
  }

  if (x.empty() || y.empty()) {
    // An empty operand is passed on as it stands.
    for (const Interval* r : {&sum, &diff, &prod, &quot}) {
      if (!r->empty()) {
        fail("empty operand lost", *r, 0);
      }
    }
    // s and t are no members of an empty operand, so none of the sampled checks below could apply.
    return 0;
  }
  if (!encloses(sum, s + t)) {
    fail("sum", sum, s + t);
  }
  if (!encloses(diff, s - t)) {
    fail("difference", diff, s - t);
  }
  if (!encloses(prod, s * t)) {
    fail("product", prod, s * t);
  }
  // A divisor that merely touches 0, such as [0, 3], already counts as holding it and must give
  // the whole line.
  if (!(y.inf() <= 0 && y.sup() >= 0)) {
    if (!encloses(quot, s / t)) {
      fail("quotient", quot, s / t);
    }
  } else if (!wholeLine(quot)) {
    fail("division by an interval holding 0", quot, 0);
  }
  if (!encloses(sq, s * s)) {
    fail("square", sq, s * s);
  }
  // Entirely negative operands must give an empty result whose lower field is 0. For a mixed one
  // such as [-1, 4], negative samples are skipped because they have no real root.
  if (x.sup() < 0) {
    if (!root.empty() || root.inf() != 0) {
      fail("square root below 0", root, 0);
    }
  } else if (s >= 0 && !encloses(root, std::sqrt(s))) {
    fail("square root", root, std::sqrt(s));
  }
  // An operand straddling 20, such as [19, 21], meets neither this check nor the next and is
  // tested for bound order alone.
  if (x.sup() <= 20 && !encloses(ex, std::exp(s))) {
    fail("exponential", ex, std::exp(s));
  }
  if (x.inf() > 20 && (ex.nonDegenerate() || ex.inf() != 99999999.0)) {
    fail("exponential above the cap", ex, 0);
  }
  if (eps >= 0 && !encloses(infl, s)) {
    fail("inflation", infl, s);
  }

  // Bisection halves cover the parent and share the midpoint.
  box b(2, true);
  b.item(1) = x;
  b.item(2) = y;
  box left(2, true);
  box right(2, true);
  bisect(b, left, right);
  const int k = b.widestComponent();
  const Interval& c = b.item(k);
  // A component without width has no distinct halves to compare.
  if (c.nonDegenerate() && c.inf() < c.supField()) {
    // Equality is exact here, without slack: [0, 3] must split into [0, 1.5] and [1.5, 3], since a
    // gap at the cut would lose points of the parent.
    if (left.item(k).inf() != c.inf() || right.item(k).sup() != c.sup() ||
        left.item(k).sup() != right.item(k).inf()) {
      fail("bisection halves do not tile the parent", left.item(k), right.item(k).inf());
    }
  }
  return 0;
}
