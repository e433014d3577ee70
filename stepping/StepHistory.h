#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "estimator/Explain.h"
#include "estimator/Request.h"
#include "estimator/RunRecord.h"
#include "estimator/Sivia.h"
#include "interval/Interval.h"

// One run kept for stepping through it: the whole run is paved and drawn
// once, and from what it left the picture of the run stopped after any k
// tests is drawn again without a test (the picture that sivia-render
// --stop-after k writes), together with the facts of the next box to be
// tested.

// The test of one box, explained: what the panel shows before it runs.
struct TestFacts : TestExplanation {
  std::uint64_t testsDone = 0;   // tests before this one: it is test testsDone + 1
  int depth = 0;                 // bisections below the prior
  std::size_t settledBoxes = 0;  // boxes painted in the picture before it
};

class StepHistory {
 public:
  // Paves and draws the whole run of request at request.size, keeping what
  // stepping needs.
  explicit StepHistory(const RunRequest& request);

  [[nodiscard]] const RunRequest& request() const noexcept { return request_; }
  // Tests of the whole run.
  [[nodiscard]] std::uint64_t tests() const noexcept { return index_.tests(); }
  [[nodiscard]] const RunRecord& record() const noexcept { return whole_; }

  // The picture of the run stopped after k tests (k past tests() is the
  // whole run), byte for byte what the run itself draws.
  [[nodiscard]] QImage picture(std::uint64_t k);
  // The (k+1)-th test: its box and how it decides; none once every test is
  // done.
  [[nodiscard]] std::optional<TestFacts> next(std::uint64_t k) const;

  // Memory kept for stepping, in bytes.
  [[nodiscard]] std::size_t bytes() const noexcept;

 private:
  RunRequest request_;
  RunRecord whole_;
  StepIndex index_;
};
