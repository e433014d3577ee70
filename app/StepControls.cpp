/*
 * Moves a stepped run back and forth and plays it. Keys, panel buttons and the timer all end in
 * goTo(), which limits the wanted position to the run's tests, stores it in k_ and, through
 * showState(), refreshes the panel and emits moved(). Playing is nothing but the timer being
 * active, and the position while playing comes from the time elapsed since restartClock(), not
 * from a count of ticks. start() has to build a history first; without one the steps change
 * nothing.
 */
#include "app/StepControls.h"

#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "app/Commands.h"

namespace {

// About one screen frame: faster speeds move several tests a tick.
constexpr int kFrameMs = 16;

}  // namespace

StepControls::StepControls(QWidget& window, StepPanel& panel) : panel_(panel) {
  addCommand(window, start_, tr("Step"), tr("Starts stepping the view last run"), StepKeys::kStart);
  // Each button's text and tip name its command.
  const std::pair<QAction*, QPushButton*> buttons[] = {
      {&play_, panel_.play()},       {&back_, panel_.back()},   {&forward_, panel_.forward()},
      {&toStart_, panel_.toStart()}, {&toEnd_, panel_.toEnd()},
  };
  // Matched to buttons by index, so both lists have to keep the same order.
  const QKeyCombination keys[] = {StepKeys::kPlay, StepKeys::kBack, StepKeys::kForward,
                                  StepKeys::kToStart, StepKeys::kToEnd};
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    const auto [action, button] = buttons[i];
    addCommand(window, *action, button->text(), button->toolTip(), keys[i]);
    triggerFrom(*button, *action);
  }
  // Auto-repeat would queue steps faster than the pictures are drawn.
  for (QAction* key : {&play_, &start_, &toStart_, &toEnd_}) {
    key->setAutoRepeat(false);
  }
  connect(&start_, &QAction::triggered, this, &StepControls::startRequested);
  connect(&play_, &QAction::triggered, this, &StepControls::togglePlay);
  connect(&back_, &QAction::triggered, this, &StepControls::back);
  connect(&forward_, &QAction::triggered, this, &StepControls::forward);
  connect(&toStart_, &QAction::triggered, this, &StepControls::toStart);
  connect(&toEnd_, &QAction::triggered, this, &StepControls::toEnd);
  // A new speed restarts the clock at k_, so it counts only from here on. Without that, 10 s
  // played at 1 test/s and then switched to 5 would jump from test 10 to test 50.
  connect(panel_.speed(), &QSlider::valueChanged, this, [this] {
    if (active()) {
      panel_.showSpeed(tests());
    }
    if (playing()) {
      restartClock();
    }
  });
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &StepControls::tick);
}

void StepControls::start(const RunRequest& request) {
  timer_.stop();
  // The old history goes before the new one is paved.
  history_.reset();
  history_ = std::make_unique<StepHistory>(request);
  k_ = 0;
  showState();
}

void StepControls::stop() {
  if (!active()) {
    return;
  }
  timer_.stop();
  history_.reset();
  k_ = 0;
  panel_.showIdle();
  emit moved();
}

std::uint64_t StepControls::tests() const noexcept {
  return history_ ? history_->tests() : 0;
}

std::size_t StepControls::boxesSoFar() const {
  if (!history_) {
    return 0;
  }
  // At the end there is no next box to ask, so the count is that of the whole record.
  const std::optional<TestFacts> n = next();
  return n ? n->settledBoxes : history_->record().boxes.size();
}

std::optional<TestFacts> StepControls::next() const {
  return history_ ? history_->next(k_) : std::nullopt;
}

void StepControls::toStart() {
  stepTo(0);
}

void StepControls::back() {
  // k_ is unsigned: 0 - 1 would wrap to a huge number, which goTo() would cut to the end of the
  // run.
  stepTo(k_ > 0 ? k_ - 1 : 0);
}

void StepControls::forward() {
  stepTo(k_ + 1);
}

void StepControls::toEnd() {
  stepTo(tests());
}

void StepControls::togglePlay() {
  if (!active()) {
    return;
  }
  if (playing()) {
    timer_.stop();
  } else if (k_ < tests()) {
    restartClock();
  }
  showState();
}

void StepControls::stepTo(std::uint64_t k) {
  // Read before the timer stops. When k does not change goTo() shows nothing, and the panel would
  // go on offering Pause for a run that is now paused.
  const bool wasPlaying = playing();
  timer_.stop();
  if (!goTo(k) && wasPlaying) {
    showState();
  }
}

bool StepControls::goTo(std::uint64_t k) {
  if (!active()) {
    return false;
  }
  k = std::min(k, tests());
  if (k == k_) {
    return false;
  }
  k_ = k;
  // Stopped before showState(), which reads playing() for the text of the play button.
  if (k_ >= tests()) {
    timer_.stop();
  }
  showState();
  return true;
}

void StepControls::restartClock() {
  playFrom_ = k_;
  clock_.start();
  const double rate = testsPerSecond(panel_.speed()->value(), tests());
  // The rate is at least 1, so the wait is at most 1000 ms. A rate of 2 gives 500 ms; a rate of
  // 1000 would give 1 ms and is held at kFrameMs.
  timer_.start(std::max(kFrameMs, static_cast<int>(std::lround(1000 / rate))));
}

// Where the clock says the run should be, so that the speed holds however
// long a picture takes to draw.
void StepControls::tick() {
  const double rate = testsPerSecond(panel_.speed()->value(), tests());
  // Rounded down to whole tests: at 1000 tests/s, 40 ms make 40 due, while at 2 tests/s, 499 ms
  // make none and goTo() leaves the picture alone.
  const auto due = static_cast<std::uint64_t>(rate * static_cast<double>(clock_.elapsed()) / 1000);
  static_cast<void>(goTo(playFrom_ + std::min(due, tests())));
}

void StepControls::showState() {
  if (!active()) {
    return;
  }
  panel_.showState(history_->request(), {k_, tests(), next(), playing()});
  emit moved();
}
