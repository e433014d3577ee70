#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/Canvas.h"
#include "platform/Colors.h"
#include "plot/CurveFamily.h"
#include "plot/Mapping.h"

// Runs work on a new thread, or throws std::system_error as std::jthread
// does when the system gives no more threads (a process or memory limit).
using ThreadStarter = std::function<std::jthread(std::function<void()>)>;

// The curve overlay engine: the curves of a family handed in, in order, end
// up on a canvas that paints batches pixel for pixel as drawPoint would have
// drawn them one sample at a time, dots of radius 1 in one colour, computed
// and painted on several threads. Why that holds is set out at the head of
// CurveOverlay.cpp. A plot frame runs it for the length of drawCurves.
class CurveOverlay {
 public:
  // The threads that a requested count draws with: the count when positive,
  // else one per core that the process may run on.
  [[nodiscard]] static int threadsFor(int requested) noexcept;

  // An engine for the canvas as it is now, with the mapping taken at that
  // size, on threads threads, the calling thread among them, each other one
  // started by start (std::jthread when empty); none when the canvas takes
  // its calls one by one or columns shrink as time grows. A thread that
  // cannot be started leaves the work to those that could, down to the
  // calling thread alone: the picture is the same.
  [[nodiscard]] static std::optional<CurveOverlay> open(TCanvas& canvas,
                                                        const FrameMapping& mapping,
                                                        const CurveFamily& family, TColor color,
                                                        int threads,
                                                        const ThreadStarter& start = {});
  CurveOverlay(CurveOverlay&&) noexcept;
  CurveOverlay& operator=(CurveOverlay&&) noexcept;
  // Stops the threads; curves not yet finished are dropped.
  ~CurveOverlay();

  // Whether the engine draws the curves of that family in that colour.
  [[nodiscard]] bool draws(const CurveFamily& family, TColor color) const noexcept;

  // The curve of the parameters (c1, c2), after those added before.
  void add(double c1, double c2);
  // Returns once every curve added is on the canvas; the canvas is then
  // free for the next drawing call, and later curves begin a new batch.
  void finish();

  // The threads that draw, the calling thread included: fewer than asked
  // for when some could not be started, and then why not.
  [[nodiscard]] int threads() const noexcept;
  [[nodiscard]] std::error_code threadError() const noexcept;

 private:
  class Engine;
  explicit CurveOverlay(std::unique_ptr<Engine> engine) noexcept;

  std::unique_ptr<Engine> engine_;
};
