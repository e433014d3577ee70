#pragma once

#include <array>

// The six measurements as the decimals they are written as; measurement k
// was taken at time k. Rounded to nearest they are the run's doubles; the
// outward-rounded test and the certification enclose the decimals
// themselves, since 0.2, 0.3, 0.1 and 0.4 are no doubles.
struct MeasurementText {
  const char* lower;
  const char* upper;
};
using MeasurementSet = std::array<MeasurementText, 6>;

inline constexpr MeasurementSet kMeasurementTexts = {
    {{"0", "0.2"}, {"0.3", "2"}, {"0.3", "2"}, {"0.1", "0.2"}, {"0.4", "2"}, {"-1", "0.1"}}};
