#pragma once

#include <string>

#include "certify/Certify.h"
#include "estimator/RunRecord.h"

// The shortest decimal text that reads back as the same double, in plain
// notation where that is short (numberText).
[[nodiscard]] std::string shortestText(double value);

// How the certification answered for the box: "untested" for a boundary
// box, which no test decided, else the check's name.
[[nodiscard]] const char* certifiedName(const SettledBox& box, Check check);

// One line per settled box, in paint order, under a header row:
// class,p1_inf,p1_sup,p2_inf,p2_sup,depth, and a certified column
// (confirmed, undecided, contradicted, untested) when a certification is given.
[[nodiscard]] std::string boxesCsv(const RunRecord& record,
                                   const Certification* certification = nullptr);
