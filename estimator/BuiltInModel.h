#pragma once

#include <array>

// The built-in model's numbers, each written once. The paving rounds to
// nearest and takes the double a literal gives; the outward-rounded test
// and the certification enclose the decimal as written, since 0.2, 0.3 and
// 6.283 are no doubles. Qt-free.

// A number of the model as its nearest double and as the decimal it is.
struct ModelNumber {
  double value;
  const char* text;
};

// One literal gives both, so that the double and the text cannot disagree.
#define SIVIA_MODEL_NUMBER(literal) \
  ModelNumber {                     \
    literal, #literal               \
  }

// y(t) = (1 / sqrt(6.283 p2)) exp((-0.5 (t - p1)^2) / p2): the constant is
// 6.283, not 2 pi; -0.5 and 1 are doubles.
inline constexpr ModelNumber kTwoPi = SIVIA_MODEL_NUMBER(6.283);
inline constexpr ModelNumber kMinusHalf = SIVIA_MODEL_NUMBER(-0.5);

// One measurement: the prediction at its time lay in [lower, upper].
struct BuiltInMeasurement {
  ModelNumber lower;
  ModelNumber upper;
};

// Measurement k (from 1) was taken at time k.
inline constexpr std::array<BuiltInMeasurement, 6> kMeasurements = {{
    {SIVIA_MODEL_NUMBER(0), SIVIA_MODEL_NUMBER(0.2)},
    {SIVIA_MODEL_NUMBER(0.3), SIVIA_MODEL_NUMBER(2)},
    {SIVIA_MODEL_NUMBER(0.3), SIVIA_MODEL_NUMBER(2)},
    {SIVIA_MODEL_NUMBER(0.1), SIVIA_MODEL_NUMBER(0.2)},
    {SIVIA_MODEL_NUMBER(0.4), SIVIA_MODEL_NUMBER(2)},
    {SIVIA_MODEL_NUMBER(-1), SIVIA_MODEL_NUMBER(0.1)},
}};

#undef SIVIA_MODEL_NUMBER

// How many measurements every parameter vector is confronted with.
inline constexpr int kMeasurementCount = static_cast<int>(kMeasurements.size());
