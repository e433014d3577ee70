#pragma once

// A model and a decimal from the text a test writes them in, and a double
// printed so that it reads back as itself.

#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "model/Decimal.h"
#include "model/Program.h"

inline Program parsed(const char* text) {
  Result<Program> r = parseModel(text);
  EXPECT_TRUE(r.ok()) << text << ": " << r.error().message;
  return std::move(r).value();
}

inline Decimal decimal(const char* text) {
  Decimal d;
  EXPECT_TRUE(readDecimal(text, d)) << text;
  return d;
}

inline std::string num(double v) {
  char s[40];
  std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}
