#include "plot/Mapping.h"

// Both are linear in v, so their difference is largest at an end; fma gives
// each end's s*v + o with one rounding. The drawing rounds up to three times
// in double (product, offset, the +-1 of a corner), each by at most half an
// ulp of a value no larger than the sum below.
bool FrameMapping::axisHolds(float s, float o, double near, double far, double n) noexcept {
  const double sd = s;
  const double od = o;
  const double rounding =
      (std::fabs(sd) * std::max(std::fabs(near), std::fabs(far)) + std::fabs(od) + n + 1) * 0x1p-51;
  const double offEnds =
      std::max(std::fabs(std::fma(sd, near, od)), std::fabs(std::fma(sd, far, od) - n));
  // Written so that a NaN (factors beyond the float range) fails.
  return offEnds + rounding <= kFloatTolerance;
}
