/*
 * Interprets a model's program with one MPFI register per instruction, each carrying two flags
 * that say where on the box it is defined. load fills the registers that do not depend on time, at
 * fills the rest for one time, and enclosedBy and inside read the last register, which is the
 * result. So load comes before at, and at before either query; the program must hold at least one
 * instruction. MpfiModelTest follows this order, loading once per box and evaluating once per
 * measurement, then counts the answers.
 */
#include "certify/ModelMpfi.h"

#include <mpfi.h>
#include <mpfr.h>

#include <array>
#include <vector>

#include "certify/MpfiDecimal.h"

struct MpfiEvaluator::Registers {
  Registers(std::size_t n, int bits) : value(n), empty(n), total(n) {
    for (__mpfi_struct& v : value) {
      mpfi_init2(&v, bits);
    }
    mpfi_init2(t, bits);
    mpfi_init2(one, bits);
    mpfi_set_ui(one, 1);
  }
  // A memberwise copy would share the MPFR limbs, and both destructors would clear them.
  Registers(const Registers&) = delete;
  Registers& operator=(const Registers&) = delete;
  ~Registers() {
    for (__mpfi_struct& v : value) {
      mpfi_clear(&v);
    }
    mpfi_clear(t);
    mpfi_clear(one);
  }

  std::vector<__mpfi_struct> value;  // sized once: the addresses stay
  // Nonzero at i when instruction i is defined nowhere on the box; value[i] then means nothing and
  // must not be read.
  std::vector<char> empty;
  std::vector<char> total;
  // t is the time of the current at call; one is exactly 1, and its precision is read back as the
  // working precision.
  mpfi_t t, one;
};

namespace {

void setEntire(mpfi_ptr r) {
  mpfr_set_inf(&r->left, -1);
  mpfr_set_inf(&r->right, 1);
}

// r = x / y over the part of y that is not 0; clears total when y holds 0.
// Returns false when y is 0 alone (defined nowhere).
bool divide(mpfi_ptr r, mpfi_srcptr x, mpfi_srcptr y, bool& total) {
  if (mpfi_has_zero(y) != 0) {
    total = false;
    if (mpfi_is_zero(y) != 0) {
      return false;
    }
    // 0 / y is 0 wherever y is not 0, so the result is a point although total is cleared.
    if (mpfi_is_zero(x) != 0) {
      mpfi_set_ui(r, 0);
      return true;
    }
    // 0 at one end of y: a half line when x keeps one sign.
    mpfr_srcptr a = &x->left;
    mpfr_srcptr b = &x->right;
    // r must not share storage with x or y, whose bounds are read after this. The whole line stays
    // when 0 is strictly inside y or x has both signs.
    setEntire(r);
    if (mpfr_zero_p(&y->left) != 0) {  // y in (0, d]
      // [1, 2] / (0, 4] has its least quotient at 1 / 4, giving [0.25, inf); [-2, -1] gives (-inf,
      // -0.25].
      if (mpfr_sgn(a) >= 0) {
        mpfr_div(&r->left, a, &y->right, MPFR_RNDD);
      } else if (mpfr_sgn(b) <= 0) {
        mpfr_div(&r->right, b, &y->right, MPFR_RNDU);
      }
    } else if (mpfr_zero_p(&y->right) != 0) {  // y in [c, 0)
      // The signs turn round: [1, 2] / [-4, 0) gives (-inf, -0.25], and [-2, -1] gives [0.25,
      // inf).
      if (mpfr_sgn(a) >= 0) {
        mpfr_div(&r->right, a, &y->left, MPFR_RNDU);
      } else if (mpfr_sgn(b) <= 0) {
        mpfr_div(&r->left, b, &y->left, MPFR_RNDD);
      }
    }
    return true;
  }
  mpfi_div(r, x, y);
  return true;
}

// r = x^n, n >= 1, from the bounds' powers rounded outward.
void power(mpfi_ptr r, mpfi_srcptr x, long n, int bits) {
  mpfr_t lo, hi, a, b;
  mpfr_inits2(bits, lo, hi, a, b, static_cast<mpfr_ptr>(nullptr));
  mpfr_set(a, &x->left, MPFR_RNDD);
  mpfr_set(b, &x->right, MPFR_RNDU);
  // An odd power increases everywhere, so each bound comes from the same end of x.
  if (n % 2 != 0) {
    mpfr_pow_si(lo, a, n, MPFR_RNDD);
    mpfr_pow_si(hi, b, n, MPFR_RNDU);
  } else if (mpfr_sgn(a) >= 0) {
    mpfr_pow_si(lo, a, n, MPFR_RNDD);
    mpfr_pow_si(hi, b, n, MPFR_RNDU);
  } else if (mpfr_sgn(b) <= 0) {
    mpfr_pow_si(lo, b, n, MPFR_RNDD);
    mpfr_pow_si(hi, a, n, MPFR_RNDU);
  } else {
    // x has 0 inside, so the minimum is 0 and the end of larger magnitude gives the maximum: [-3,
    // 2]^2 is [0, 9].
    mpfr_set_ui(lo, 0, MPFR_RNDD);
    mpfr_abs(a, a, MPFR_RNDU);
    mpfr_max(a, a, b, MPFR_RNDU);
    mpfr_pow_si(hi, a, n, MPFR_RNDU);
  }
  mpfi_interv_fr(r, lo, hi);
  mpfr_clears(lo, hi, a, b, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace

MpfiEvaluator::MpfiEvaluator(const Program& program, int precisionBits)
    : registers_(std::make_unique<Registers>(program.code.size(), precisionBits)),
      program_(&program) {}

// Defined here because unique_ptr needs the complete Registers to delete it.
MpfiEvaluator::~MpfiEvaluator() = default;

namespace {

// What the leaves read: the time and the box's bounds, coordinate i (from
// 0) of the box in [lower[i], upper[i]].
struct Inputs {
  mpfi_srcptr t;
  std::span<const double> lower;
  std::span<const double> upper;
};

// One instruction into r; clears total where an operation is undefined on
// part of its operands and sets empty where on all of them.
struct Apply {
  const Program& program;
  const Instruction& in;
  const Inputs& inputs;
  mpfi_srcptr one;
  int bits;
  mpfi_ptr r;
  // x and y are operands only as far as operandCount says; the leaves read neither.
  mpfi_srcptr x;
  mpfi_srcptr y;
  bool& isEmpty;
  bool& isTotal;

  void operator()(ops::Constant) const { setDecimal(r, program.constants[in.index].text.c_str()); }
  void operator()(ops::T) const { mpfi_set(r, inputs.t); }
  void operator()(ops::Param) const {
    mpfi_interv_d(r, inputs.lower[in.index], inputs.upper[in.index]);
  }
  void operator()(ops::Neg) const { mpfi_neg(r, x); }
  void operator()(ops::Add) const { mpfi_add(r, x, y); }
  void operator()(ops::Sub) const { mpfi_sub(r, x, y); }
  void operator()(ops::Mul) const { mpfi_mul(r, x, y); }
  void operator()(ops::Div) const { isEmpty = !divide(r, x, y, isTotal); }
  void operator()(ops::Pow) const {
    // x^0 is 1 even where x holds 0, so the flags stay as the operand left them.
    if (in.index == 0) {
      mpfi_set_ui(r, 1);
    } else if (in.index > 0) {
      power(r, x, in.index, bits);
    } else {
      // A negative power is 1 / x^|n|: for n = -1, [0, 2] gives [0.5, inf) with total cleared.
      power(r, x, -static_cast<long>(in.index), bits);
      mpfi_t p;
      mpfi_init2(p, bits);
      // divide overwrites r before it reads the divisor's bounds, so the power moves to p first.
      mpfi_set(p, r);
      isEmpty = !divide(r, one, p, isTotal);
      mpfi_clear(p);
    }
  }
  void operator()(ops::Exp) const { mpfi_exp(r, x); }
  void operator()(ops::Log) const {
    if (mpfr_sgn(&x->right) <= 0) {
      isEmpty = true;
      // log is undefined at 0 too, hence <= in both tests; [-1, 1] gives (-inf, 0].
      isTotal = false;
    } else if (mpfr_sgn(&x->left) <= 0) {
      isTotal = false;
      mpfr_set_inf(&r->left, -1);
      mpfr_log(&r->right, &x->right, MPFR_RNDU);
    } else {
      mpfi_log(r, x);
    }
  }
  void operator()(ops::Sqrt) const {
    // Strict, unlike log, since sqrt(0) is defined: [0, 4] stays total, while [-1, 4] gives [0, 2]
    // with total cleared.
    if (mpfr_sgn(&x->right) < 0) {
      isEmpty = true;
      isTotal = false;
    } else if (mpfr_sgn(&x->left) < 0) {
      isTotal = false;
      mpfr_set_ui(&r->left, 0, MPFR_RNDD);
      mpfr_sqrt(&r->right, &x->right, MPFR_RNDU);
    } else {
      mpfi_sqrt(r, x);
    }
  }
  void operator()(ops::Sqr) const { mpfi_sqr(r, x); }
  void operator()(ops::Abs) const { mpfi_abs(r, x); }
  void operator()(ops::Sin) const { mpfi_sin(r, x); }
  void operator()(ops::Cos) const { mpfi_cos(r, x); }
};

void run(const Program& program, std::size_t first, std::size_t end, const Inputs& inputs,
         mpfi_srcptr one, std::vector<__mpfi_struct>& value, std::vector<char>& empty,
         std::vector<char>& total) {
  const int bits = static_cast<int>(mpfi_get_prec(one));
  for (std::size_t i = first; i < end; ++i) {
    const Instruction& in = program.code[i];
    const int operands = operandCount(in.op);
    const bool leaf = operands == 0;
    const bool two = operands == 2;
    // An operand defined nowhere makes the result so too, and total survives only if each operand
    // has it.
    bool isEmpty = !leaf && (empty[in.a] != 0 || (two && empty[in.b] != 0));
    bool isTotal = leaf || (total[in.a] != 0 && (!two || total[in.b] != 0));
    if (isEmpty) {
      // The flags are written on this path as well, since the registers are reused and would
      // otherwise keep an earlier box's answer.
      empty[i] = 1;
      total[i] = isTotal ? 1 : 0;
      continue;
    }
    dispatch(in.op, Apply{program, in, inputs, one, bits, &value[i], &value[in.a], &value[in.b],
                          isEmpty, isTotal});
    empty[i] = isEmpty ? 1 : 0;
    total[i] = isTotal ? 1 : 0;
  }
}

}  // namespace

void MpfiEvaluator::load(std::span<const double> lower, std::span<const double> upper) {
  Registers& g = *registers_;
  // These registers hold until the next load, so each at call reuses them.
  run(*program_, 0, program_->firstVarying, Inputs{g.t, lower, upper}, g.one, g.value, g.empty,
      g.total);
}

void MpfiEvaluator::load(double p1Lower, double p1Upper, double p2Lower, double p2Upper) {
  const std::array<double, 2> lower = {p1Lower, p2Lower};
  const std::array<double, 2> upper = {p1Upper, p2Upper};
  load(lower, upper);
}

MpfiEnclosure MpfiEvaluator::at(const Decimal& t) {
  setDecimal(registers_->t, t.text.c_str());
  return runVarying();
}

MpfiEnclosure MpfiEvaluator::at(double t) {
  // Exact from 53 bits up; below that the register encloses the double.
  mpfi_set_d(registers_->t, t);
  return runVarying();
}

MpfiEnclosure MpfiEvaluator::runVarying() {
  Registers& g = *registers_;
  // Parameters do not read t, so they belong to load's range and the bounds can be empty here.
  run(*program_, program_->firstVarying, program_->code.size(), Inputs{g.t, {}, {}}, g.one, g.value,
      g.empty, g.total);
  const std::size_t last = program_->code.size() - 1;
  MpfiEnclosure e;
  e.empty = g.empty[last] != 0;
  e.total = g.total[last] != 0;
  // For an empty result lower and upper stay 0 and are no enclosure.
  if (!e.empty) {
    e.lower = mpfr_get_d(&g.value[last].left, MPFR_RNDD);
    e.upper = mpfr_get_d(&g.value[last].right, MPFR_RNDU);
  }
  return e;
}

bool MpfiEvaluator::enclosedBy(double lower, double upper) const {
  const Registers& g = *registers_;
  const std::size_t last = program_->code.size() - 1;
  if (g.empty[last] != 0) {
    return false;
  }
  const __mpfi_struct& y = g.value[last];
  // Compares the registers themselves: above 53 bits, bounds rounded outward to doubles could
  // stick out of an interval that holds the result.
  return mpfr_cmp_d(&y.left, lower) >= 0 && mpfr_cmp_d(&y.right, upper) <= 0;
}

// Judges only the values where the model is defined; a caller that needs the whole box must also
// look at the enclosure's total.
TriBool MpfiEvaluator::inside(const Decimal& lower, const Decimal& upper) {
  Registers& g = *registers_;
  const std::size_t last = program_->code.size() - 1;
  if (g.empty[last] != 0) {
    return TriFalse;
  }
  const int bits = static_cast<int>(mpfi_get_prec(g.one));
  mpfi_t lo;
  mpfi_t hi;
  mpfi_init2(lo, bits);
  mpfi_init2(hi, bits);
  setDecimal(lo, lower.text.c_str());
  setDecimal(hi, upper.text.c_str());
  const __mpfi_struct& y = g.value[last];
  // The measurement is some [a, b] with a in lo, b in hi; a bound that is
  // not a number compares false both ways: undecided.
  TriBool v = TriMaybe;
  // Outside for each possible a and b: y ends below the least a or starts above the greatest b.
  if (mpfr_less_p(&y.right, &lo->left) != 0 || mpfr_greater_p(&y.left, &hi->right) != 0) {
    v = TriFalse;
  } else if (mpfr_greaterequal_p(&y.left, &lo->right) != 0 &&
             mpfr_lessequal_p(&y.right, &hi->left) != 0) {
    v = TriTrue;
  }
  mpfi_clear(lo);
  mpfi_clear(hi);
  return v;
}

MpfiModelTest::MpfiModelTest(const Problem& problem, long long q, Counting rule, int precisionBits)
    : problem_(&problem),
      evaluator_(problem.model, precisionBits),
      nRequired_(static_cast<long long>(problem.measurements.size()) - q),
      rule_(rule) {}

TriBool MpfiModelTest::operator()(double p1Lower, double p1Upper, double p2Lower, double p2Upper) {
  evaluator_.load(p1Lower, p1Upper, p2Lower, p2Upper);
  long long nCertain = 0;
  long long nPossible = 0;
  for (const Measurement& m : problem_->measurements) {
    // inside reads the register this call fills, so the two stay in this order.
    const MpfiEnclosure y = evaluator_.at(m.t);
    const TriBool v = evaluator_.inside(m.lower, m.upper);
    // A box on which the model is partly undefined can count as possible but not as certain.
    if (v == TriTrue && y.total) {
      ++nCertain;
    }
    // TriMaybe counts here alone, so nCertain never exceeds nPossible: one total TriTrue, one
    // TriMaybe and one TriFalse give 1 and 2.
    if (v != TriFalse) {
      ++nPossible;
    }
  }
  return countVerdict(nCertain, nPossible, nRequired_, rule_);
}
