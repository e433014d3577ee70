#pragma once

#include <QGridLayout>
#include <QKeyCombination>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "estimator/Request.h"
#include "stepping/StepHistory.h"

// The keys of stepping. Window shortcuts, so they work whichever control
// has the focus; function keys, so none of them types into q.
struct StepKeys {
  // A stepped run of the view last run, or of "Parameters", at its start.
  static constexpr QKeyCombination kStart{Qt::Key_F5};
  static constexpr QKeyCombination kPlay{Qt::Key_F6};  // play or pause
  static constexpr QKeyCombination kBack{Qt::Key_F7};
  static constexpr QKeyCombination kForward{Qt::Key_F8};
  static constexpr QKeyCombination kToStart{Qt::ShiftModifier | Qt::Key_F7};
  static constexpr QKeyCombination kToEnd{Qt::ShiftModifier | Qt::Key_F8};
};

// Where a stepped run stands: what the panel shows.
struct StepState {
  std::uint64_t k = 0;      // tests done
  std::uint64_t tests = 0;  // of the whole run
  std::optional<TestFacts> next;
  bool playing = false;
};

// The speed slider's scale: from one test a second at position 0 to the
// whole run in a second at kSpeedPositions, logarithmic in between.
inline constexpr int kSpeedPositions = 100;
inline constexpr int kDefaultSpeedPosition = 20;
[[nodiscard]] double testsPerSecond(int position, std::uint64_t tests) noexcept;

// What the panel says about the state of a stepped run of request: the
// counts so far and the next box to be tested, how each measurement stands
// against its prediction over the box and the verdict that follows.
[[nodiscard]] QString stepText(const RunRequest& request, const StepState& state);

// The stepping section of the settings panel: the buttons, the speed, the
// next box explained, and the keys in its help. It shows what it is given
// and decides nothing.
class StepPanel final : public QWidget {
  Q_OBJECT

 public:
  // Wide enough for a prediction and its verdict on one line.
  static constexpr int kWidth = 290;

  explicit StepPanel(QWidget* parent = nullptr);

  // No stepped run: the buttons wait for the start key.
  void showIdle();
  void showState(const RunRequest& request, const StepState& state);

  [[nodiscard]] QPushButton* toStart() { return &toStart_; }
  [[nodiscard]] QPushButton* back() { return &back_; }
  [[nodiscard]] QPushButton* play() { return &play_; }
  [[nodiscard]] QPushButton* forward() { return &forward_; }
  [[nodiscard]] QPushButton* toEnd() { return &toEnd_; }
  [[nodiscard]] QSlider* speed() { return &speed_; }
  [[nodiscard]] const QLabel& facts() const { return facts_; }

  // The speed label for the run's tests.
  void showSpeed(std::uint64_t tests);

 private:
  void enableButtons(bool active, bool atStart, bool atEnd);

  // Declared first: the controls go before it.
  QGridLayout layout_;
  QLabel title_;
  QPushButton toStart_;
  QPushButton back_;
  QPushButton play_;
  QPushButton forward_;
  QPushButton toEnd_;
  QSlider speed_;
  QLabel speedText_;
  QScrollArea factsArea_;
  QLabel facts_;
  QLabel help_;
};
