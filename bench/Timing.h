#pragma once

#include <algorithm>
#include <chrono>

// Wall time of one call, in milliseconds.
template <class Call>
double millisecondsOf(Call&& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Time of each call, summed and worst.
struct Timing {
  double total = 0;
  double worst = 0;
  void add(double ms) {
    total += ms;
    worst = std::max(worst, ms);
  }
};
