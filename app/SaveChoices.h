#pragma once

#include <iterator>

// What Ctrl+S offers: each picture format plain and as the annotated figure.
// The name's extension picks the format, the choice whether it is a figure
// (and the extension of a name typed without one).
struct SaveChoice {
  const char* filter;  // as the save dialog lists it
  const char* extension;
  bool figure;
};

inline constexpr SaveChoice kSaveChoices[] = {
    {"PNG images (*.png)", ".png", false},
    {"SVG drawings (*.svg)", ".svg", false},
    {"PDF documents (*.pdf)", ".pdf", false},
    {"Annotated figure, PNG (*.png)", ".png", true},
    {"Annotated figure, SVG (*.svg)", ".svg", true},
    {"Annotated figure, PDF (*.pdf)", ".pdf", true},
};

// What "Save animation..." offers: the GIF of the run building up, plain or
// with every frame as the figure.
inline constexpr SaveChoice kAnimationChoices[] = {
    {"Animated GIF (*.gif)", ".gif", false},
    {"Annotated figure, animated GIF (*.gif)", ".gif", true},
};
