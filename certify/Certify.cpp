/*
 * Puts each recorded decision's box through one MpfiModelTest and grades the answer against the
 * recorded verdict, then folds those grades into one per settled box. The second loop finds its
 * grades by position, so the first must push exactly one per decision, in the record's order.
 */
#include "certify/Certify.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "certify/ModelMpfi.h"
#include "estimator/Verdict.h"
#include "model/Problem.h"

const char* checkName(Check check) {
  switch (check) {
    case Check::Confirmed:
      return "confirmed";
    case Check::Undecided:
      return "undecided";
    case Check::Contradicted:
      break;
  }
  return "contradicted";
}

Certification certify(const RunRecord& record, const CertifyProgress& progress) {
  const auto start = std::chrono::steady_clock::now();
  Certification result;
  result.precisionBits = kCertifyPrecision;
  MpfiModelTest test(*record.problem, record.outliers, countingOf(record.rule), kCertifyPrecision);
  result.decisions.reserve(record.decisions.size());
  for (const Decision& d : record.decisions) {
    const BoxBounds& b = d.bounds;
    const TriBool v = test(b.p1Inf, b.p1Sup, b.p2Inf, b.p2Sup);
    const Check check = v == d.verdict  ? Check::Confirmed
                        : v == TriMaybe ? Check::Undecided
                                        : Check::Contradicted;
    result.decisions.push_back(check);
    // Tallied under the verdict the record holds, not under the one just computed.
    CheckCounts& counts = d.verdict == TriTrue ? result.feasible : result.infeasible;
    ++(check == Check::Confirmed   ? counts.confirmed
       : check == Check::Undecided ? counts.undecided
                                   : counts.contradicted);
    // With 2048 decisions the calls report 1024, 2048 and, after the loop, 2048 again; an empty
    // record gets one call, 0 of 0.
    if (progress && result.decisions.size() % kCertifyProgressDecisions == 0) {
      progress(result.decisions.size(), record.decisions.size());
    }
  }
  if (progress) {
    progress(result.decisions.size(), record.decisions.size());
  }
  result.boxes.reserve(record.boxes.size());
  for (const SettledBox& s : record.boxes) {
    Check worst = Check::Confirmed;
    for (std::size_t i = s.firstDecision; i < s.endDecision; ++i) {
      // max relies on Check's enumerators running from best to worst: Confirmed and Undecided give
      // Undecided.
      worst = std::max(worst, result.decisions[i]);
    }
    result.boxes.push_back(worst);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}
