// A program reads its parameters by number: every evaluator takes parameter
// i from coordinate i of the box or point, however many coordinates it has.
// The parser names two, so the programs here are written by hand.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "certify/ModelMpfi.h"
#include "model/Evaluate.h"
#include "model/Program.h"

namespace {

// t * p(i + 1), the parameter first as the parser orders it.
Program timesParameter(int i) {
  Program p;
  p.text = "t*p" + std::to_string(i + 1);
  p.code = {{Op::Param, 0, 0, i, 3}, {Op::T, 0, 0, 0, 1}, {Op::Mul, 0, 1, 0, 2}};
  p.firstVarying = 1;
  return p;
}

TEST(ProgramParameters, EveryEvaluatorReadsTheCoordinateOfTheParametersNumber) {
  const std::array<double, 3> lower = {2, 5, 11};
  const std::array<double, 3> upper = {3, 7, 13};
  std::array<Interval, 3> box;
  for (std::size_t k = 0; k < box.size(); ++k) {
    box[k] = Interval(lower[k], upper[k]);
  }
  for (int i = 0; i < 3; ++i) {
    const std::string name = "p" + std::to_string(i + 1);
    SCOPED_TRACE(name);
    const Program program = timesParameter(i);
    EXPECT_EQ(listing(program), "r0 = " + name + "\n-- per measurement\nr1 = t\nr2 = mul r0 r1\n");
    const double low = 2 * lower[i];
    const double high = 2 * upper[i];

    IntervalEvaluator<NearestArithmetic> nearest(program);
    nearest.load(box);
    const Interval n = nearest.at(Interval(2.0)).value;
    EXPECT_EQ(n.inf(), low);
    EXPECT_EQ(n.sup(), high);

    // Within a step of the exact bounds, so no other coordinate.
    IntervalEvaluator<OutwardArithmetic> outward(program);
    outward.load(box);
    const Interval o = outward.at(Interval(2.0)).value;
    EXPECT_TRUE(o.inf() <= low && o.inf() >= outward::nextDown(low)) << o.inf();
    EXPECT_TRUE(o.sup() >= high && o.sup() <= outward::nextUp(high)) << o.sup();

    DoubleEvaluator doubles(program);
    doubles.load(lower);
    EXPECT_EQ(doubles.at(2), low);

    MpfiEvaluator exact(program, 200);
    exact.load(lower, upper);
    const MpfiEnclosure e = exact.at(2.0);
    EXPECT_EQ(e.lower, low);
    EXPECT_EQ(e.upper, high);
  }
}

}  // namespace
