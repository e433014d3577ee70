#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "estimator/RunRecord.h"

namespace {

// Over [7.9, 8] x [0.01, 0.02] two predictions are certainly inside and four
// certainly outside: at most q outliers fit from q = 4 on and never below.
TEST(AtMostTest, BoxWithTwoCertainMeasurementsFitsFromFourOutliersOn) {
  est::loadState(PlotFrame(), 0, ModeParameters);
  const box x = est::makeBox(7.9, 8, 0.01, 0.02);
  for (int q = -1; q <= 8; ++q) {
    SCOPED_TRACE("q = " + std::to_string(q));
    gOutliers = q;
    EXPECT_EQ(testBox(x, Rule::AtMost), q >= 4 ? TriTrue : TriFalse);
  }
}

// The settled boxes of one class, found by point through a coarse grid.
class BoxIndex {
 public:
  BoxIndex(const RunRecord& record, BoxClass cls) : prior_(record.prior) {
    for (const SettledBox& s : record.boxes) {
      if (s.cls != cls) {
        continue;
      }
      for (int i = cell(s.bounds.p1Inf, 1); i <= cell(s.bounds.p1Sup, 1); ++i) {
        for (int j = cell(s.bounds.p2Inf, 2); j <= cell(s.bounds.p2Sup, 2); ++j) {
          cells_[i * kCells + j].push_back(s.bounds);
        }
      }
    }
  }

  // A box of the class holding the point, closed, or null.
  [[nodiscard]] const BoxBounds* find(double p1, double p2) const {
    for (const BoxBounds& b : cells_[cell(p1, 1) * kCells + cell(p2, 2)]) {
      if (p1 >= b.p1Inf && p1 <= b.p1Sup && p2 >= b.p2Inf && p2 <= b.p2Sup) {
        return &b;
      }
    }
    return nullptr;
  }

 private:
  static constexpr int kCells = 128;
  [[nodiscard]] int cell(double v, int axis) const {
    const double lo = axis == 1 ? prior_.p1Inf : prior_.p2Inf;
    const double hi = axis == 1 ? prior_.p1Sup : prior_.p2Sup;
    return std::clamp(static_cast<int>((v - lo) / (hi - lo) * kCells), 0, kCells - 1);
  }
  BoxBounds prior_;
  std::vector<std::vector<BoxBounds>> cells_ = std::vector<std::vector<BoxBounds>>(kCells * kCells);
};

// A parameter vector with exactly q' <= q outliers has at most q: no box
// that the exact rule proves feasible for such a q' may reach into a box that
// the at-most rule proves infeasible for q. Checked at the centre and near
// the four corners of every feasible box.
TEST(AtMostTest, NoPointWithFewerOutliersIsInAnInfeasibleBox) {
  for (int q = 0; q <= 6; ++q) {
    const RunRecord atMost = est::recordedPaving(q, Rule::AtMost);
    const BoxIndex infeasible(atMost, BoxClass::Infeasible);
    std::size_t checked = 0;
    for (int fewer = 0; fewer <= q; ++fewer) {
      SCOPED_TRACE("at most " + std::to_string(q) + ", exactly " + std::to_string(fewer));
      for (const SettledBox& s : est::recordedPaving(fewer, Rule::Exactly).boxes) {
        if (s.cls != BoxClass::Feasible) {
          continue;
        }
        const BoxBounds& b = s.bounds;
        const double w1 = b.p1Sup - b.p1Inf;
        const double w2 = b.p2Sup - b.p2Inf;
        for (const auto& [f1, f2] :
             {std::pair{0.5, 0.5}, std::pair{0.01, 0.01}, std::pair{0.99, 0.01},
              std::pair{0.01, 0.99}, std::pair{0.99, 0.99}}) {
          const double p1 = b.p1Inf + f1 * w1;
          const double p2 = b.p2Inf + f2 * w2;
          ++checked;
          if (const BoxBounds* hit = infeasible.find(p1, p2); hit != nullptr) {
            ADD_FAILURE() << "(" << p1 << ", " << p2 << ") of the feasible box [" << b.p1Inf << ", "
                          << b.p1Sup << "] x [" << b.p2Inf << ", " << b.p2Sup
                          << "] lies in the infeasible [" << hit->p1Inf << ", " << hit->p1Sup
                          << "] x [" << hit->p2Inf << ", " << hit->p2Sup << "]";
            return;
          }
        }
      }
    }
    if (q >= 1 && q <= 5) {
      EXPECT_GT(checked, 0u) << "q = " << q;
    }
  }
}

// At most 6 outliers: every vector fits, the prior is feasible at once. A
// negative q fits nothing.
TEST(AtMostTest, AllOutliersAcceptTheWholePrior) {
  const RunRecord all = est::recordedPaving(6, Rule::AtMost);
  ASSERT_EQ(all.boxes.size(), 1u);
  EXPECT_EQ(all.boxes[0].cls, BoxClass::Feasible);
  EXPECT_TRUE(all.boxes[0].wholePrior);
  const RunRecord none = est::recordedPaving(-1, Rule::AtMost);
  ASSERT_EQ(none.boxes.size(), 1u);
  EXPECT_EQ(none.boxes[0].cls, BoxClass::Infeasible);
}

}  // namespace
