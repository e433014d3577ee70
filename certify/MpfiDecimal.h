#pragma once

#include <mpfi.h>

#include "platform/NumberText.h"

// x = the enclosure of a decimal text at x's precision. MPFR takes the
// decimal point from LC_NUMERIC: read under the C locale, 0.5 is never 0.
inline void setDecimal(mpfi_ptr x, const char* text) {
  const CLocaleScope c;
  (void)mpfi_set_str(x, text, 10);
}
