#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/StepPanel.h"
#include "estimator/Request.h"
#include "stepping/StepHistory.h"

// A stepped run in the window: its history, the number of tests shown, the
// timer that plays it and the keys. One object owns the history; a new
// stepped run replaces it, and stop() lets it go with the timer stopped,
// so nothing of a stepped run outlives it.
class StepControls final : public QObject {
  Q_OBJECT

 public:
  // The keys are the window's commands, the panel's buttons run them; the
  // panel shows the state.
  StepControls(QWidget& window, StepPanel& panel);

  // Paves the whole run of request for stepping and shows its start, paused.
  void start(const RunRequest& request);
  // No stepped run any more; the panel waits for the start key.
  void stop();

  [[nodiscard]] bool active() const noexcept { return history_ != nullptr; }
  [[nodiscard]] bool playing() const noexcept { return timer_.isActive(); }
  // Tests done in the picture shown.
  [[nodiscard]] std::uint64_t testsDone() const noexcept { return k_; }
  // Of the whole run; 0 without a stepped run.
  [[nodiscard]] std::uint64_t tests() const noexcept;
  // The stepped run's request (its stopAfter unset); only while active().
  [[nodiscard]] const RunRequest& request() const { return history_->request(); }
  // The run stopped after testsDone() tests; only while active().
  [[nodiscard]] QImage picture() { return history_->picture(k_); }
  // The whole run's record; only while active().
  [[nodiscard]] const RunRecord& record() const { return history_->record(); }
  // How many of its first boxes the run stopped there has settled.
  [[nodiscard]] std::size_t boxesSoFar() const;
  // The next box to be tested; none at the end or without a stepped run.
  [[nodiscard]] std::optional<TestFacts> next() const;

  // The run stopped after k tests (at most all of them), paused.
  void stepTo(std::uint64_t k);
  void toStart();
  void back();
  void forward();
  void toEnd();
  // Plays from where it stands, at the panel's speed, to the end.
  void togglePlay();

 signals:
  // The start key: the window starts a stepped run of its choice.
  void startRequested();
  // A new picture to show: another k, a new stepped run, or none.
  void moved();

 private:
  // Whether k changed (and was shown).
  bool goTo(std::uint64_t k);
  void tick();
  // From here, at the slider's speed.
  void restartClock();
  void showState();

  StepPanel& panel_;
  std::unique_ptr<StepHistory> history_;
  std::uint64_t k_ = 0;
  QTimer timer_;
  QElapsedTimer clock_;  // since playing started at playFrom_
  std::uint64_t playFrom_ = 0;
  QAction start_;
  QAction play_;
  QAction back_;
  QAction forward_;
  QAction toStart_;
  QAction toEnd_;
};
