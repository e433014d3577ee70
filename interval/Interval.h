#pragma once

#include <cstdint>

// Three-valued truth of the inclusion test, one byte: true is code 0, false
// is code 1, undecided is code 2. Callers compare with the constants; there is
// deliberately no conversion to bool and no logical connective.
class TriBool {
 public:
  constexpr TriBool() noexcept = default;  // undecided
  constexpr explicit TriBool(bool value) noexcept : code_(value ? 0 : 1) {}

  [[nodiscard]] constexpr std::uint8_t code() const noexcept { return code_; }
  friend constexpr bool operator==(TriBool, TriBool) noexcept = default;

 private:
  std::uint8_t code_ = 2;
};

inline constexpr TriBool TriTrue{true};
inline constexpr TriBool TriFalse{false};
inline constexpr TriBool TriMaybe{};

// Closed interval with double bounds that can also stand for a point (flag
// nonDegenerate false: the value is inf) or for the empty set (flag empty).
// Markers: a point's unset sup field holds -999; pointValue of a proper
// interval is -9999; unbounded results use the finite values +-99999999.
class Interval {
 public:
  // The point 0 (sup field -999).
  constexpr Interval() noexcept = default;
  // The point x (sup field -999).
  constexpr explicit Interval(double x) noexcept : inf_(x) {}
  // Hull of a and b in either order; a point when they are equal.
  constexpr Interval(double a, double b) noexcept
      : inf_(a > b ? b : a), sup_(a > b ? a : b), nonDegenerate_(a < b || b < a) {}

  // Copies the fields, then clears nonDegenerate unless the bounds differ.
  // Assignment, by contrast, copies the fields as they stand.
  constexpr Interval(const Interval& other) noexcept
      : inf_(other.inf_),
        sup_(other.sup_),
        nonDegenerate_(other.nonDegenerate_ &&
                       (other.inf_ < other.sup_ || other.sup_ < other.inf_)),
        empty_(other.empty_) {}
  constexpr Interval& operator=(const Interval&) noexcept = default;

  [[nodiscard]] constexpr double inf() const noexcept { return inf_; }
  // The sup field for a proper interval; inf for a point.
  [[nodiscard]] constexpr double sup() const noexcept { return nonDegenerate_ ? sup_ : inf_; }
  [[nodiscard]] constexpr double mid() const noexcept {
    return nonDegenerate_ ? (inf_ + sup_) * 0.5 : inf_;
  }
  // 0 for a point; negative after setInf has moved inf past sup.
  [[nodiscard]] constexpr double width() const noexcept { return sup() - inf(); }
  // inf for a point; the marker -9999 for a proper interval.
  [[nodiscard]] constexpr double pointValue() const noexcept {
    return nonDegenerate_ ? -9999.0 : inf_;
  }

  // The raw fields, exactly as stored (a point's sup field is normally -999).
  [[nodiscard]] constexpr double supField() const noexcept { return sup_; }
  [[nodiscard]] constexpr bool nonDegenerate() const noexcept { return nonDegenerate_; }
  [[nodiscard]] constexpr bool empty() const noexcept { return empty_; }

  // Writes the sup field of a proper interval; does nothing on a point.
  // No check against inf, no flag touched.
  constexpr void setSup(double v) noexcept {
    if (nonDegenerate_) {
      sup_ = v;
    }
  }
  // Always writes the inf field; moves a point. No check, no flag touched.
  constexpr void setInf(double v) noexcept { inf_ = v; }
  // Raw flag writes for the operations that build special results.
  constexpr void setNonDegenerate(bool v) noexcept { nonDegenerate_ = v; }
  constexpr void setEmpty(bool v) noexcept { empty_ = v; }

 private:
  double inf_ = 0.0;
  double sup_ = -999.0;
  bool nonDegenerate_ = false;
  bool empty_ = false;
};

// The operand copied under the copy rule; operations that "return a copy"
// call this so that the rule holds even where a copy would be elided.
[[nodiscard]] constexpr Interval copyOf(const Interval& x) noexcept {
  return Interval(x);
}

// The empty set: the point 0 with its empty flag set.
[[nodiscard]] constexpr Interval emptyInterval() noexcept {
  Interval none;
  none.setEmpty(true);
  return none;
}

// True when x and y share no point; an empty operand is disjoint from all.
[[nodiscard]] constexpr bool disjoint(const Interval& x, const Interval& y) noexcept {
  if (x.empty() || y.empty()) {
    return true;
  }
  if (y.inf() > x.sup()) {
    return true;
  }
  return x.inf() > y.sup();
}

// True when x lies within y, end points included; empty flags are ignored.
[[nodiscard]] constexpr bool subset(const Interval& x, const Interval& y) noexcept {
  return x.inf() >= y.inf() && y.sup() >= x.sup();
}

// Three-valued inclusion of x in y: disjoint first, so an empty side is false.
[[nodiscard]] constexpr TriBool inside(const Interval& x, const Interval& y) noexcept {
  if (disjoint(x, y)) {
    return TriFalse;
  }
  if (subset(x, y)) {
    return TriTrue;
  }
  return TriMaybe;
}
