#pragma once

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include "app/StepPanel.h"
#include "app/ZoomControls.h"
#include "estimator/Request.h"

// A resolution as typed or read from a problem file, kept to the last
// digit and shown without trailing zeros.
class ResolutionBox final : public QDoubleSpinBox {
  Q_OBJECT

 public:
  ResolutionBox();
  [[nodiscard]] QString textFromValue(double value) const override;
};

// The run's settings besides q: rule, resolution and rounding, beside the
// picture. Hidden at start; the window shows it. What it holds flows into
// the next run's request, and nothing else reads it. Its button saves the
// last run's animation of as many frames as it says: the window connects
// it.
class SettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  // The settings' column, wide enough for its labels in the window's font,
  // and the stepping's beside it.
  static constexpr int kSettingsWidth = 200;
  static constexpr int kWidth = kSettingsWidth + StepPanel::kWidth;
  // The key that shows and hides the panel, whichever control has the focus.
  static constexpr Qt::Key kToggleKey = Qt::Key_F2;

  explicit SettingsPanel(QWidget* parent);

  // Writes the panel's settings into request; the rest is left as it is.
  void applyTo(RunRequest& request) const;
  // Takes the settings of request.
  void setSettings(const RunRequest& request);

  QComboBox* rule() { return &rule_; }
  QDoubleSpinBox* resolution() { return &resolution_; }
  QComboBox* rounding() { return &rounding_; }
  // Stepping through a run, in a column beside the settings.
  StepPanel& steps() { return steps_; }
  // Goes back from a problem file to the built-in problem; the window shows
  // it while a file is open and does the going back.
  QPushButton* builtInProblem() { return &builtInProblem_; }
  // Shows or hides that button's row, laid out afresh even while the panel
  // is hidden.
  void showBuiltInProblem(bool shown);
  ZoomSection& zoom() { return zoom_; }
  QSpinBox* animationFrames() { return &animationFrames_; }
  QPushButton* saveAnimation() { return &saveAnimation_; }

 private:
  // Declared first: the controls go before them, and they leave the panel
  // and its column without a layout when they go.
  QHBoxLayout columns_;
  QWidget settingsColumn_;
  QFormLayout layout_;
  QLabel title_;
  QComboBox rule_;
  ResolutionBox resolution_;
  QComboBox rounding_;
  QPushButton builtInProblem_;
  ZoomSection zoom_;
  // The saved animation's own heading: its frames are no setting of a run.
  QLabel animationTitle_;
  QSpinBox animationFrames_;
  QPushButton saveAnimation_;
  QLabel help_;
  StepPanel steps_;
};
