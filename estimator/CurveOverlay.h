#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/Colors.h"
#include "plot/Repere.h"

// How many threads draw the curves of a data-view run on a canvas that
// takes batches of dots when asked threads are: asked when positive, else
// one per core that the process may run on. 1 draws them on the calling
// thread alone.
[[nodiscard]] int curveThreads(int asked) noexcept;

// Runs work on a new thread, or throws std::system_error as std::jthread
// does when the system gives no more threads (a process or memory limit).
using ThreadStarter = std::function<std::jthread(std::function<void()>)>;

// The curve overlay of one paving on a canvas that paints batches of
// dots: the curves handed in, in order, end up on the canvas pixel for
// pixel as drawPoint would have drawn them one sample at a time. Why that
// holds is set out at the head of CurveOverlay.cpp.
class CurveOverlay {
 public:
  // An engine for the frame's canvas as it is now, drawing dots of radius
  // 1 in color on threads threads, the calling thread among them, each
  // other one started by start (std::jthread when empty); none when the
  // canvas takes its calls one by one. A thread that cannot be started
  // leaves the work to those that could, down to the calling thread alone:
  // the picture is the same.
  [[nodiscard]] static std::optional<CurveOverlay> open(const PlotFrame& frame, TColor color,
                                                        int threads,
                                                        const ThreadStarter& start = {});
  CurveOverlay(CurveOverlay&&) noexcept;
  CurveOverlay& operator=(CurveOverlay&&) noexcept;
  // Stops the threads; curves not yet finished are dropped.
  ~CurveOverlay();

  // The curve of the parameter vector (c1, c2), after those added before.
  void add(double c1, double c2);
  // Returns once every curve added is on the canvas; the canvas is then
  // free for the next drawing call.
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
