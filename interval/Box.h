#pragma once

#include <memory>

#include "interval/Interval.h"

// Axis-aligned box: a vector of intervals counted from 1 that owns its
// components. Components move between boxes by plain interval assignment, so
// their flags travel exactly as they stand (no copy rule).
class box {
 public:
  // n default intervals whose nonDegenerate flag is then set to flag; with
  // flag true each one reads [0, -999], width -999, until it is assigned.
  box(int n, bool flag);
  box(const box& source);
  // Takes the source by value, so self-assignment leaves the box unchanged;
  // the destination takes the source's dim.
  box& operator=(box source) noexcept;
  ~box() = default;

  // Component i, 1 <= i <= dim; no bounds check.
  [[nodiscard]] Interval& item(int i) noexcept { return items_[i - 1]; }
  [[nodiscard]] const Interval& item(int i) const noexcept { return items_[i - 1]; }

  // Index of the widest component, the lowest one on ties; a width that is
  // not a number never wins.
  [[nodiscard]] int widestComponent() const noexcept;
  [[nodiscard]] double maxWidth() const noexcept;

 private:
  std::unique_ptr<Interval[]> items_;

 public:
  bool empty = false;  // the whole box is the empty set; never inferred from components
  int dim = 0;
};

// left and right become x, then component k is split at its midpoint: left
// keeps [a, m], right [m, b]. No flag is recomputed; a point component leaves
// both halves equal to x.
void bisectAt(const box& x, box& left, box& right, int k);
// bisectAt along the widest component.
void bisect(const box& x, box& left, box& right);
// Every component widened by eps on both sides; dim and empty as in x.
[[nodiscard]] box inflate(const box& x, double eps);
