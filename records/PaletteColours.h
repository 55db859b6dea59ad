#pragma once

#include <QColor>
#include <QPalette>

class QLabel;

namespace varne::records {

// Whether a colour is one of a dark palette's backgrounds.
bool IsDark(const QColor& background);

// The colour `share` (0 to 1) of the way from `from` to `to`.
QColor Mixed(const QColor& from, const QColor& to, double share);

// The measured line of a plot on the palette's base: the highlight, lighter on a dark base.
QColor PlotLineColour(const QPalette& palette);

// A failed or refused mark on the palette's base, readable on light and dark ones.
QColor PlotFailColour(const QPalette& palette);

// Readies a label that tells what is wrong with a dialog's entries: wrapped plain text in a
// warning colour that reads on the palette's window.
void SetUpProblemLabel(QLabel& label);

} // namespace varne::records
