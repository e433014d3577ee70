#pragma once

#include <QByteArray>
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
#include "platform/RasterCanvas.h"

// One run kept for stepping through it: the whole run is paved and drawn
// once, and from what it left the picture of the run stopped after any k
// tests is drawn again without a test (the picture that sivia-render
// --stop-after k writes), together with the facts of the next box to be
// tested. Pictures along the run are kept compressed, a checkpoint every
// kCheckpointWork units of drawing, so that a picture is the nearest
// checkpoint at or before it with the few boxes or curves after it drawn
// on; the last picture is kept as it is, so that a step forward from it
// draws only that step's.

// The test of one box, explained: what the panel shows before it runs.
struct TestFacts : TestExplanation {
  std::uint64_t testsDone = 0;   // tests before this one: it is test testsDone + 1
  int depth = 0;                 // bisections below the prior
  std::size_t settledBoxes = 0;  // boxes painted in the picture before it
};

class StepHistory {
 public:
  // Drawing work between two checkpoints: a box of the parameter view is 1,
  // a curve of the data view kCurveWork (its 10001 samples cost about as
  // much as that many boxes).
  static constexpr std::uint64_t kCheckpointWork = 4096;
  static constexpr std::uint64_t kCurveWork = 64;

  // Paves and draws the whole run of request at request.size, keeping what
  // stepping needs, with a checkpoint every checkpointWork units of drawing
  // (at least 1).
  explicit StepHistory(const RunRequest& request, std::uint64_t checkpointWork = kCheckpointWork);

  [[nodiscard]] const RunRequest& request() const noexcept { return request_; }
  // Tests of the whole run.
  [[nodiscard]] std::uint64_t tests() const noexcept { return index_.tests(); }
  [[nodiscard]] const RunRecord& record() const noexcept { return whole_; }
  // Where each test began in the record, and the box it tested.
  [[nodiscard]] const StepIndex& index() const noexcept { return index_; }

  // The picture of the run stopped after k tests (k past tests() is the
  // whole run), byte for byte what the run itself draws.
  [[nodiscard]] QImage picture(std::uint64_t k);
  // The (k+1)-th test: its box and how it decides; none once every test is
  // done.
  [[nodiscard]] std::optional<TestFacts> next(std::uint64_t k) const;

  // Memory kept for stepping, in bytes.
  [[nodiscard]] std::size_t bytes() const noexcept;

  // The tests after which a picture is kept, in order: 0 first.
  [[nodiscard]] std::vector<std::uint64_t> checkpoints() const;

 private:
  struct Checkpoint {
    std::uint64_t k = 0;  // the picture after k tests
    QByteArray pixels;    // its scan lines, compressed
  };

  // Drawing work of the run stopped after k tests, from the start.
  [[nodiscard]] std::uint64_t workBefore(std::uint64_t k) const;
  // Turns the canvas's picture, that of the run after current_ tests,
  // into the picture after k tests (current_ <= k).
  void drawOnward(std::uint64_t k);
  void keep(std::uint64_t k);
  void restore(const Checkpoint& checkpoint);

  RunRequest request_;
  RunRequest oneThread_;  // the request with its curves on the calling thread
  RunRecord whole_;
  StepIndex index_;
  std::vector<std::uint64_t> acceptedBefore_;  // curves drawn before decision i (data view)
  std::vector<Checkpoint> checkpoints_;
  RasterCanvas canvas_;        // the last picture asked for
  std::uint64_t current_ = 0;  // the tests it is after
};
