#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace varne::records {

// The size the records window takes when no size was kept: 1280×780 where that fits, else the
// screen's available area (without panels and docks) less the window's frame, so that a laptop's
// 1366×768 shows the whole window, its status bar too.
inline constexpr QSize kFirstWindowSize{1280, 780};

// The window's geometry (without its frame) for `wanted` within `available`, the frame's
// `frame` around it: as large as fits, up to `wanted`, and centred.
QRect FittedGeometry(QSize wanted, const QRect& available, const QMargins& frame);

// Sizes and places a window not yet shown within the available area of its screen.
void FitFirstWindow(QWidget& window);

} // namespace varne::records
