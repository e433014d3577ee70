/*
 * Builds the window's panel for the settings of the next run, with the controls of the saved
 * animation below them and steps_ in a second column. The constructor fills the controls, sets
 * their starting values and leaves the panel hidden. setSettings copies a request into the
 * controls and applyTo copies the controls into a request. Both go by the enum value stored with
 * each combo item, not by its text or position, so the items can be translated or reordered
 * freely.
 */
#include "app/SettingsPanel.h"

#include <QKeySequence>
#include <QLocale>

#include "animation/Animate.h"

namespace {

// Every digit a decimal resolution can have: the box rounds to this many.
constexpr int kResolutionDecimals = 15;

}  // namespace

ResolutionBox::ResolutionBox() {
  // A point for the decimals whatever the system's language, as everywhere
  // else in the program.
  setLocale(QLocale::c());
  // Set before the range, because QDoubleSpinBox rounds its minimum and maximum to the decimals in
  // force, two by default; a minimum of 0.001, say, would become 0.
  setDecimals(kResolutionDecimals);
  setRange(kMinResolution, kMaxResolution);
  setSingleStep(0.001);
}

QString ResolutionBox::textFromValue(double value) const {
  // The g format drops trailing zeros: 0.05 reads as 0.05, not as 0.050000000000000.
  return locale().toString(value, 'g', kResolutionDecimals);
}

SettingsPanel::SettingsPanel(QWidget* parent)
    : QWidget(parent), columns_(this), layout_(&settingsColumn_) {
  setObjectName(QStringLiteral("Settings"));
  // Over the picture's image, which the window paints under its children.
  setAutoFillBackground(true);
  // A click on the panel is not a click on the picture.
  setAttribute(Qt::WA_NoMousePropagation);
  setFixedWidth(kWidth);

  title_.setText(tr("Settings of the next run"));
  rule_.setObjectName(QStringLiteral("Rule"));
  rule_.addItem(tr("exactly q"), QVariant::fromValue(static_cast<int>(Rule::Exactly)));
  rule_.addItem(tr("at most q"), QVariant::fromValue(static_cast<int>(Rule::AtMost)));
  resolution_.setObjectName(QStringLiteral("Resolution"));
  rounding_.setObjectName(QStringLiteral("Rounding"));
  rounding_.addItem(tr("to nearest"), QVariant::fromValue(static_cast<int>(Rounding::Nearest)));
  rounding_.addItem(tr("outward"), QVariant::fromValue(static_cast<int>(Rounding::Outward)));
  builtInProblem_.setObjectName(QStringLiteral("BuiltInProblem"));
  builtInProblem_.setText(tr("Built-in problem"));
  builtInProblem_.setToolTip(
      tr("Closes the problem file: the built-in problem, its q and "
         "settings, as at start."));
  builtInProblem_.hide();
  animationTitle_.setText(tr("Saved animation"));
  // Set apart from the run's settings above it.
  animationTitle_.setContentsMargins(0, 8, 0, 0);
  animationFrames_.setObjectName(QStringLiteral("AnimationFrames"));
  // Western digits whatever the system's language, as the resolution's.
  animationFrames_.setLocale(QLocale::c());
  animationFrames_.setRange(kMinFrames, kMaxFrames);
  animationFrames_.setValue(kDefaultFrames);
  saveAnimation_.setObjectName(QStringLiteral("SaveAnimation"));
  saveAnimation_.setText(tr("Save animation..."));
  saveAnimation_.setToolTip(tr("The last run building up, as an animated GIF"));
  help_.setObjectName(QStringLiteral("Help"));
  help_.setText(tr("F2 shows or hides these settings."));
  help_.setWordWrap(true);

  layout_.addRow(&title_);
  layout_.addRow(tr("Rule"), &rule_);
  layout_.addRow(tr("Resolution"), &resolution_);
  layout_.addRow(tr("Rounding"), &rounding_);
  layout_.addRow(&builtInProblem_);
  layout_.addRow(&zoom_);
  layout_.addRow(&animationTitle_);
  layout_.addRow(tr("Frames"), &animationFrames_);
  layout_.addRow(&saveAnimation_);
  layout_.addRow(&help_);
  columns_.setContentsMargins(0, 0, 0, 0);
  columns_.setSpacing(0);
  settingsColumn_.setFixedWidth(kSettingsWidth);
  columns_.addWidget(&settingsColumn_);
  columns_.addWidget(&steps_);
  setToolTip(tr("Rule, resolution and rounding of the next run, beside q. F2 shows or hides "
                "these settings. A rectangle dragged on the parameter view's picture is paved "
                "as the prior; %1 or Parameters goes back to the whole prior.")
                 .arg(QKeySequence(kWholePriorKey).toString(QKeySequence::NativeText)));
  // Has to follow the filling of the combo boxes, because it finds their items by value.
  // RunRequest's own defaults become the starting settings.
  setSettings(RunRequest{});
  hide();
}

void SettingsPanel::showBuiltInProblem(bool shown) {
  // Hiding the row rather than just the button also closes the gap it would leave.
  layout_.setRowVisible(&builtInProblem_, shown);
  layout_.invalidate();
}

void SettingsPanel::applyTo(RunRequest& request) const {
  request.rule = static_cast<Rule>(rule_.currentData().toInt());
  request.resolution = resolution_.value();
  request.rounding = static_cast<Rounding>(rounding_.currentData().toInt());
}

void SettingsPanel::setSettings(const RunRequest& request) {
  // findData gives -1 for a value that has no item, which leaves the box without a selection.
  rule_.setCurrentIndex(rule_.findData(static_cast<int>(request.rule)));
  // The box clamps the value to its range and rounds it to 15 decimals, so applyTo can hand back a
  // slightly different number.
  resolution_.setValue(request.resolution);
  rounding_.setCurrentIndex(rounding_.findData(static_cast<int>(request.rounding)));
}
