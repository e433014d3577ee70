#pragma once

#include "interval/Arithmetic.h"
#include "interval/Interval.h"
#include "interval/Outward.h"
#include "model/Decimal.h"

// The two arithmetics a program runs in. Each operation returns the
// enclosure of the operation over the part of its operands where it is
// defined (empty where that part is empty) and clears `total` when that part
// is not all of them: log and sqrt below 0, division by an interval holding
// 0. An empty operand gives an empty result.

// The paving's own arithmetic: every bound one double operation rounded to
// nearest, with its special values (the exp cap, the whole line
// [-99999999, 99999999] of a divisor holding 0). The operations the paving
// has are exactly its; the others follow the same convention.
struct NearestArithmetic {
  [[nodiscard]] static Interval constant(const Decimal& d) noexcept { return Interval(d.nearest); }
  [[nodiscard]] static Interval neg(const Interval& x) noexcept { return -x; }
  [[nodiscard]] static Interval add(const Interval& x, const Interval& y) noexcept { return x + y; }
  [[nodiscard]] static Interval sub(const Interval& x, const Interval& y) noexcept { return x - y; }
  [[nodiscard]] static Interval mul(const Interval& x, const Interval& y) noexcept { return x * y; }
  [[nodiscard]] static Interval div(const Interval& x, const Interval& y, bool& total) noexcept {
    if (!y.empty() && !(y.inf() > 0 || y.sup() < 0)) {
      total = false;
      if (!(y.inf() < 0 || y.sup() > 0)) {
        return undefined();  // y is 0
      }
    }
    return x / y;
  }
  [[nodiscard]] static Interval sqr(const Interval& x) noexcept { return ::sqr(x); }
  [[nodiscard]] static Interval sqrt(const Interval& x, bool& total) noexcept {
    if (!x.empty() && !(x.inf() >= 0)) {
      total = false;
    }
    return ::sqrt(x);
  }
  [[nodiscard]] static Interval exp(const Interval& x) noexcept { return ::exp(x); }
  [[nodiscard]] static Interval log(const Interval& x, bool& total) noexcept {
    logDefinedness(x, total);
    return ::log(x);
  }
  [[nodiscard]] static Interval pow(const Interval& x, int n, bool& total) noexcept {
    if (n < 0) {
      return div(Interval(1.0), ::pow(x, -n), total);  // x^-n is 1 / x^n
    }
    return ::pow(x, n);
  }
  [[nodiscard]] static Interval abs(const Interval& x) noexcept { return ::abs(x); }
  [[nodiscard]] static Interval sin(const Interval& x) noexcept { return ::sin(x); }
  [[nodiscard]] static Interval cos(const Interval& x) noexcept { return ::cos(x); }

  // Clears total unless all of x is above 0, where log is defined.
  static void logDefinedness(const Interval& x, bool& total) noexcept {
    if (!x.empty() && !(x.inf() > 0)) {
      total = false;
    }
  }

  [[nodiscard]] static Interval undefined() noexcept {
    Interval none;
    none.setEmpty(true);
    return none;
  }
};

// Every bound rounded outward, so that the result encloses the exact range:
// the paving's outward arithmetic (interval/Outward.h), whose log, sin and
// cos are the C library's widened as it widens exp and whose integer powers
// are outward products. Unbounded results are unbounded; there are no
// special values.
struct OutwardArithmetic {
  [[nodiscard]] static Interval constant(const Decimal& d) noexcept {
    return Interval(d.down, d.up);
  }
  [[nodiscard]] static Interval neg(const Interval& x) noexcept { return outward::neg(x); }
  [[nodiscard]] static Interval add(const Interval& x, const Interval& y) noexcept {
    return outward::add(x, y);
  }
  [[nodiscard]] static Interval sub(const Interval& x, const Interval& y) noexcept {
    return outward::sub(x, y);
  }
  [[nodiscard]] static Interval mul(const Interval& x, const Interval& y) noexcept {
    return outward::mul(x, y);
  }
  [[nodiscard]] static Interval div(const Interval& x, const Interval& y, bool& total) noexcept {
    if (!y.empty() && !(y.inf() > 0 || y.sup() < 0)) {
      total = false;
      if (!(y.inf() < 0 || y.sup() > 0)) {
        return NearestArithmetic::undefined();  // y is 0
      }
    }
    return outward::div(x, y);
  }
  [[nodiscard]] static Interval sqr(const Interval& x) noexcept { return outward::sqr(x); }
  [[nodiscard]] static Interval sqrt(const Interval& x, bool& total) noexcept {
    if (!x.empty() && !(x.inf() >= 0)) {
      total = false;
    }
    return outward::sqrt(x);
  }
  [[nodiscard]] static Interval exp(const Interval& x) noexcept { return outward::exp(x); }
  [[nodiscard]] static Interval log(const Interval& x, bool& total) noexcept {
    NearestArithmetic::logDefinedness(x, total);
    return outward::log(x);
  }
  [[nodiscard]] static Interval pow(const Interval& x, int n, bool& total) noexcept {
    if (n < 0) {
      return div(Interval(1.0), outward::pow(x, -n), total);  // x^-n is 1 / x^n
    }
    return outward::pow(x, n);
  }
  [[nodiscard]] static Interval abs(const Interval& x) noexcept { return ::abs(x); }
  [[nodiscard]] static Interval sin(const Interval& x) noexcept { return outward::sin(x); }
  [[nodiscard]] static Interval cos(const Interval& x) noexcept { return outward::cos(x); }
};
