#pragma once

#include <QColor>
#include <QRect>
#include <vector>

#include "estimator/Request.h"
#include "stepping/StepHistory.h"

class QPainter;

// The next box of a stepped run, outlined over its picture in the window
// (never into the picture, which stays the run stopped after k tests).

// Orange: no class of either view is painted in it.
inline constexpr QRgb kStepOutlineColor = qRgb(255, 128, 0);

// The outlines in the pixels of the run's picture: the box's rectangle on
// the parameter view, widened to a few pixels where it is narrower; on the
// data view a rectangle around each measured time over the rows of its
// predicted interval, cut to the picture. None for a prediction that is not
// a number, or when the facts hold no box.
[[nodiscard]] std::vector<QRect> stepOutlines(const RunRequest& request, const TestFacts& next);

// Strokes each outline, cut to the picture's size.
void paintStepOutlines(QPainter& painter, const RunRequest& request, const TestFacts& next);
