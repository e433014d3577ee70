/*
 * Explains a stepped run in words and lays out the controls that move it. The state comes in
 * through showState(), which turns it into text with stepText(), labels the play button and the
 * speed, and enables the buttons that can still move the run; showIdle() does the same for no run.
 * The buttons are not connected here: their owner reaches them through the accessors.
 * testsPerSecond() is the one scale behind both the speed label and the playing itself, so the two
 * agree.
 */
#include "app/StepPanel.h"

#include <QKeySequence>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "estimator/Verdict.h"
#include "platform/NumberText.h"
#include "results/Bounds.h"

namespace {

// Enough to tell a prediction from its measurement; printed outward, so the
// interval shown still holds the enclosure.
constexpr int kPredictionDigits = 4;

// Native text, so that tips and help name the keys as the platform writes them.
QString keyName(QKeyCombination key) {
  return QKeySequence(key).toString(QKeySequence::NativeText);
}

QString exact(double v) {
  return QString::fromStdString(numberText(v));
}

QString interval(double inf, double sup) {
  return QStringLiteral("[%1, %2]")
      .arg(QString::fromStdString(boundText(inf, Toward::Down, kPredictionDigits)),
           QString::fromStdString(boundText(sup, Toward::Up, kPredictionDigits)));
}

QString measurementWord(MeasurementVerdict verdict) {
  switch (verdict) {
    case MeasurementVerdict::Inside:
      return QStringLiteral("inside");
    case MeasurementVerdict::Outside:
      return QStringLiteral("outside");
    // Leaves the switch for the return below, which also gives every path a value.
    case MeasurementVerdict::Undecided:
      break;
  }
  return QStringLiteral("undecided");
}

// A tested box that is not decided is always bisected: one below the
// resolution is never tested.
QString verdictWords(TriBool verdict) {
  if (verdict == TriTrue) {
    return QStringLiteral("feasible");
  }
  if (verdict == TriFalse) {
    return QStringLiteral("infeasible");
  }
  return QStringLiteral("undecided: bisected");
}

// "exactly 4" or "at least 4": what the rule asks of the counts.
QString requirement(const RunRequest& request, const TestFacts& next) {
  // The rule limits the outliers while this line counts measurements inside, so "at most" for the
  // one turns into "at least" for the other.
  return (request.rule == Rule::AtMost ? QStringLiteral("at least %1")
                                       : QStringLiteral("exactly %1"))
      .arg(next.required);
}

}  // namespace

// The rate is tests to the power p / kSpeedPositions, so equal moves of the slider multiply it
// equally. With 10000 tests, position 0 gives 1, position 50 gives 100 and position 100 gives
// 10000. A run of 0 tests counts as 1, which keeps the result at 1 or more, fit to divide by.
double testsPerSecond(int position, std::uint64_t tests) noexcept {
  const double p = std::clamp(position, 0, kSpeedPositions);
  return std::pow(static_cast<double>(std::max<std::uint64_t>(tests, 1)), p / kSpeedPositions);
}

QString stepText(const RunRequest& request, const StepState& state) {
  // No next box means that the run is at its end, so only the total is left to tell.
  if (!state.next) {
    return QStringLiteral("Tests done: all %1: the whole run").arg(state.tests);
  }
  const TestFacts& next = *state.next;
  // Two lines: with a long run's counts one would not fit the panel.
  QStringList lines{QStringLiteral("Tests done: %1 of %2").arg(next.testsDone).arg(state.tests),
                    QStringLiteral("Boxes settled: %1").arg(next.settledBoxes)};
  // A history that keeps no facts of its boxes says only the counts.
  if (next.measurements.empty()) {
    return lines.join(u'\n');
  }
  const BoxBounds& b = next.bounds;
  lines << QStringLiteral("Next box: depth %1").arg(next.depth);
  lines << QStringLiteral("  p1 in [%1, %2]").arg(exact(b.p1Inf), exact(b.p1Sup));
  lines << QStringLiteral("  p2 in [%1, %2]").arg(exact(b.p2Inf), exact(b.p2Sup));
  // One line for each measurement, in the order of the facts. The two counts after them sum up
  // these verdicts, and the box's own verdict comes last.
  for (const MeasurementFacts& m : next.measurements) {
    lines << QStringLiteral("  t = %1: %2 %3")
                 .arg(exact(m.t), interval(m.predictedInf, m.predictedSup),
                      measurementWord(m.verdict));
  }
  lines
      << QStringLiteral("Inside: %1 certainly, %2 possibly").arg(next.nCertain).arg(next.nPossible);
  lines << QStringLiteral("Required inside: %1 (q = %2 of %3)")
               .arg(requirement(request, next))
               .arg(request.q)
               .arg(next.measurements.size());
  lines << QStringLiteral("Verdict: %1").arg(verdictWords(next.verdict));
  // What "certainly" rests on: the run's own test, in its arithmetic.
  lines << (request.rounding == Rounding::Outward ? QStringLiteral("Arithmetic: rounded outward")
                                                  : QStringLiteral("Arithmetic: round to nearest"));
  return lines.join(u'\n');
}

StepPanel::StepPanel(QWidget* parent) : QWidget(parent), layout_(this) {
  setObjectName(QStringLiteral("Stepping"));
  setFixedWidth(kWidth);
  title_.setText(tr("Stepping through the run, test by test"));
  // Said where the pointer rests, to leave the lines to the box.
  setToolTip(
      tr("Stepping through the run, test by test: the outline is the next box to be tested. "
         "Ctrl+S saves the run stopped after the tests done."));

  // The three lists below go together by index, and the index is also the button's column in the
  // grid. A button added or moved here has to be added or moved in tips and names too.
  const std::pair<QPushButton*, std::pair<const char*, QKeyCombination>> named[] = {
      {&toStart_, {"|<", StepKeys::kToStart}}, {&back_, {"<", StepKeys::kBack}},
      {&play_, {"Play", StepKeys::kPlay}},     {&forward_, {">", StepKeys::kForward}},
      {&toEnd_, {">|", StepKeys::kToEnd}},
  };
  const char* const tips[] = {"To the start", "One test back", "Play or pause", "One test forward",
                              "To the end"};
  const char* const names[] = {"ToStart", "Back", "Play", "Forward", "ToEnd"};
  int i = 0;
  for (const auto& [button, text] : named) {
    button->setText(QString::fromLatin1(text.first));
    button->setObjectName(QString::fromLatin1(names[i]));
    // The key is part of the tip. StepControls reads text and tip from the buttons for its
    // commands, so both have to be set by the time this constructor ends.
    button->setToolTip(tr("%1 (%2)").arg(tr(tips[i]), keyName(text.second)));
    button->setMinimumWidth(0);
    layout_.addWidget(button, 1, i);
    ++i;
  }

  speed_.setObjectName(QStringLiteral("Speed"));
  speed_.setOrientation(Qt::Horizontal);
  speed_.setRange(0, kSpeedPositions);
  speed_.setValue(kDefaultSpeedPosition);
  speed_.setToolTip(tr("From one test a second to the whole run in a second"));

  facts_.setObjectName(QStringLiteral("Facts"));
  facts_.setTextInteractionFlags(Qt::TextSelectableByMouse);
  facts_.setAlignment(Qt::AlignTop | Qt::AlignLeft);
  // The scroll area takes the label as its child and would delete it. facts_ is declared after
  // factsArea_, so it is destroyed first and leaves its parent in time.
  factsArea_.setWidget(&facts_);
  // The label fills the area and outgrows it only when its text needs more room, which is when the
  // scroll bars come in.
  factsArea_.setWidgetResizable(true);
  factsArea_.setFrameShape(QFrame::NoFrame);
  // Keeps the area out of the tab order and the focus with the controls.
  factsArea_.setFocusPolicy(Qt::NoFocus);

  help_.setObjectName(QStringLiteral("StepHelp"));
  help_.setWordWrap(true);
  help_.setText(
      tr("%1 starts stepping the view last run (or Parameters), %2 plays or pauses, %3 and %4 "
         "go one test back or forward, %5 and %6 to the start or the end. The orange outline is "
         "the next box to be tested. A box decided in a step is often painted only later, when "
         "its sibling's subtree ends. Ctrl+S saves the run stopped after the tests done.")
          .arg(keyName(StepKeys::kStart), keyName(StepKeys::kPlay), keyName(StepKeys::kBack),
               keyName(StepKeys::kForward), keyName(StepKeys::kToStart),
               keyName(StepKeys::kToEnd)));

  // Matches the five buttons of row 1. The speed's row splits the same columns into 3 for the
  // slider and 2 for its label.
  constexpr int kColumns = 5;
  layout_.addWidget(&title_, 0, 0, 1, kColumns);
  layout_.addWidget(&speed_, 2, 0, 1, 3);
  layout_.addWidget(&speedText_, 2, 3, 1, 2);
  layout_.addWidget(&factsArea_, 3, 0, 1, kColumns);
  layout_.addWidget(&help_, 4, 0, 1, kColumns);
  // Spare height goes to the facts, whose text grows with the number of measurements; the other
  // rows keep their own height.
  layout_.setRowStretch(3, 1);
  // Spare width goes to the play button's column, whose text changes between Play and Pause.
  layout_.setColumnStretch(2, 2);
  // Before the first run the buttons are disabled and the facts name the start key.
  showIdle();
}

void StepPanel::showIdle() {
  facts_.setText(tr("%1 starts a stepped run.").arg(keyName(StepKeys::kStart)));
  play_.setText(tr("Play"));
  speedText_.setText(QString());
  // With active false all five buttons are off, whatever the other two say.
  enableButtons(false, true, true);
}

void StepPanel::showState(const RunRequest& request, const StepState& state) {
  facts_.setText(stepText(request, state));
  play_.setText(state.playing ? tr("Pause") : tr("Play"));
  showSpeed(state.tests);
  // The end is told by the missing next box, just as stepText() tells it, so text and buttons
  // cannot disagree.
  enableButtons(true, state.k == 0, !state.next.has_value());
}

// At the last position the rate equals the number of tests, which is said in words instead.
// Otherwise three digits are shown: 10000 tests at position 20 give 10000 to the power 0.2, or
// 6.31 tests/s.
void StepPanel::showSpeed(std::uint64_t tests) {
  const double rate = testsPerSecond(speed_.value(), tests);
  speedText_.setText(
      speed_.value() >= kSpeedPositions
          ? tr("whole run in 1 s")
          : tr("%1 tests/s").arg(QString::fromStdString(numberText(rate, Digits::significant(3)))));
}

// Back and start need a test behind them; play, forward and end need one ahead. In a run without
// tests atStart and atEnd both hold, and every button is off.
void StepPanel::enableButtons(bool active, bool atStart, bool atEnd) {
  toStart_.setEnabled(active && !atStart);
  back_.setEnabled(active && !atStart);
  play_.setEnabled(active && !atEnd);
  forward_.setEnabled(active && !atEnd);
  toEnd_.setEnabled(active && !atEnd);
}
