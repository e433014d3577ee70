#include "certify/Certify.h"

#include <mpfi.h>
#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "certify/ModelMpfi.h"
#include "certify/MpfiDecimal.h"
#include "estimator/BuiltInModel.h"
#include "estimator/Curve.h"
#include "estimator/Verdict.h"
#include "model/Problem.h"

// MPFI: a small C library made for rigorous interval arithmetic (outward
// rounding on top of MPFR, correctly rounded exp and sqrt), packaged in
// Debian as libmpfi-dev.

namespace {

// One MPFI interval that owns its limbs.
class Big {
 public:
  explicit Big(int precisionBits) { mpfi_init2(value_, precisionBits); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  ~Big() { mpfi_clear(value_); }

  mpfi_ptr get() noexcept { return value_; }
  mpfr_srcptr left() const noexcept { return &value_->left; }
  mpfr_srcptr right() const noexcept { return &value_->right; }

 private:
  mpfi_t value_;
};

}  // namespace

struct RigorousTest::Numbers {
  explicit Numbers(int bits)
      : twoPi(bits),
        minusHalf(bits),
        x1(bits),
        x2(bits),
        s(bits),
        r(bits),
        d(bits),
        m(bits),
        e(bits),
        y(bits),
        lower{Big(bits), Big(bits), Big(bits), Big(bits), Big(bits), Big(bits)},
        upper{Big(bits), Big(bits), Big(bits), Big(bits), Big(bits), Big(bits)} {}

  Big twoPi;
  Big minusHalf;
  Big x1, x2, s, r, d, m, e, y;
  Big lower[kMeasurementCount];
  Big upper[kMeasurementCount];
};

const MeasurementSet& builtInMeasurements() {
  static const MeasurementSet texts = [] {
    MeasurementSet set;
    for (std::size_t k = 0; k < set.size(); ++k) {
      set[k] = {kMeasurements[k].lower.text, kMeasurements[k].upper.text};
    }
    return set;
  }();
  return texts;
}

const char* checkName(Check check) {
  switch (check) {
    case Check::Confirmed:
      return "confirmed";
    case Check::Undecided:
      return "undecided";
    case Check::Contradicted:
      break;
  }
  return "contradicted";
}

RigorousTest::RigorousTest(const MeasurementSet& measurements, int q, Rule rule, int precisionBits)
    : numbers_(std::make_unique<Numbers>(precisionBits)), q_(q), rule_(rule) {
  Numbers& n = *numbers_;
  // The enclosures of the decimals: 6.283 and 0.2 are no doubles.
  setDecimal(n.twoPi.get(), kTwoPi.text);
  setDecimal(n.minusHalf.get(), kMinusHalf.text);
  for (int k = 0; k < kMeasurementCount; ++k) {
    setDecimal(n.lower[k].get(), measurements[k].lower);
    setDecimal(n.upper[k].get(), measurements[k].upper);
  }
}

RigorousTest::~RigorousTest() = default;

// y = (1 / sqrt(6.283 x2)) exp((-0.5 (k - x1)^2) / x2), each operation with
// the operands of the paver's test in the same order.
// 1 / sqrt(6.283 x2) does not depend on k: once per box, as in the paver.
void RigorousTest::load(const BoxBounds& x) {
  Numbers& n = *numbers_;
  mpfi_interv_d(n.x1.get(), x.p1Inf, x.p1Sup);
  mpfi_interv_d(n.x2.get(), x.p2Inf, x.p2Sup);
  mpfi_mul(n.s.get(), n.twoPi.get(), n.x2.get());
  mpfi_sqrt(n.s.get(), n.s.get());
  mpfi_ui_div(n.r.get(), 1, n.s.get());
}

void RigorousTest::evaluate(int k) {
  Numbers& n = *numbers_;
  mpfi_si_sub(n.d.get(), k, n.x1.get());
  mpfi_sqr(n.d.get(), n.d.get());
  mpfi_mul(n.m.get(), n.minusHalf.get(), n.d.get());
  mpfi_div(n.m.get(), n.m.get(), n.x2.get());
  mpfi_exp(n.e.get(), n.m.get());
  mpfi_mul(n.y.get(), n.r.get(), n.e.get());
}

std::array<double, 2> RigorousTest::prediction(const BoxBounds& x, int k) {
  load(x);
  evaluate(k);
  return {mpfr_get_d(numbers_->y.left(), MPFR_RNDD), mpfr_get_d(numbers_->y.right(), MPFR_RNDU)};
}

TriBool RigorousTest::verdict(const BoxBounds& x) {
  Numbers& n = *numbers_;
  int nCertain = 0;
  int nPossible = 0;
  load(x);
  for (int k = 1; k <= kMeasurementCount; ++k) {
    evaluate(k);
    const Big& lower = n.lower[k - 1];
    const Big& upper = n.upper[k - 1];
    // The measurement is some [a, b] with a in `lower`, b in `upper`: the
    // prediction is certainly outside it when it lies beyond every
    // possible a or b, certainly inside when within every possible pair. A
    // bound that is not a number compares false both ways: undecided.
    const bool disjoint = mpfr_less_p(n.y.right(), lower.left()) != 0 ||
                          mpfr_greater_p(n.y.left(), upper.right()) != 0;
    const bool inside = !disjoint && mpfr_greaterequal_p(n.y.left(), lower.right()) != 0 &&
                        mpfr_lessequal_p(n.y.right(), upper.left()) != 0;
    if (inside) {
      ++nCertain;
      ++nPossible;
    } else if (!disjoint) {
      ++nPossible;
    }
  }
  return verdictOf(nCertain, nPossible, q_, rule_);
}

Certification certify(const RunRecord& record, const MeasurementSet& measurements,
                      const CertifyProgress& progress) {
  const auto start = std::chrono::steady_clock::now();
  Certification result;
  result.precisionBits = kCertifyPrecision;
  // A problem is checked by its program in MPFI, the built-in one by its
  // own operations.
  std::optional<RigorousTest> builtIn;
  std::optional<MpfiModelTest> program;
  if (record.problem) {
    program.emplace(*record.problem, record.outliers, countingOf(record.rule), kCertifyPrecision);
  } else {
    builtIn.emplace(measurements, record.outliers, record.rule);
  }
  result.decisions.reserve(record.decisions.size());
  for (const Decision& d : record.decisions) {
    const BoxBounds& b = d.bounds;
    const TriBool v =
        program ? (*program)(b.p1Inf, b.p1Sup, b.p2Inf, b.p2Sup) : builtIn->verdict(b);
    const Check check = v == d.verdict  ? Check::Confirmed
                        : v == TriMaybe ? Check::Undecided
                                        : Check::Contradicted;
    result.decisions.push_back(check);
    CheckCounts& counts = d.verdict == TriTrue ? result.feasible : result.infeasible;
    ++(check == Check::Confirmed   ? counts.confirmed
       : check == Check::Undecided ? counts.undecided
                                   : counts.contradicted);
    if (progress && result.decisions.size() % kCertifyProgressDecisions == 0) {
      progress(result.decisions.size(), record.decisions.size());
    }
  }
  if (progress) {
    progress(result.decisions.size(), record.decisions.size());
  }
  result.boxes.reserve(record.boxes.size());
  for (const SettledBox& s : record.boxes) {
    Check worst = Check::Confirmed;
    for (std::size_t i = s.firstDecision; i < s.endDecision; ++i) {
      worst = std::max(worst, result.decisions[i]);
    }
    result.boxes.push_back(worst);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}
