#include "records/ScreenFit.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace varne::records {

namespace {

// The frame of a window before it is shown is not known: a title bar and borders as most
// desktops draw them.
QMargins likelyFrame(const QWidget& window) {
    const int border = std::max(1, window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
    const int title = std::max(24, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8);
    return {border, title, border, border};
}

} // namespace

QRect FittedGeometry(QSize wanted, const QRect& available, const QMargins& frame) {
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = wanted.boundedTo(room).expandedTo(QSize(1, 1));
    const QPoint topLeft(available.left() + frame.left() + (room.width() - size.width()) / 2,
                         available.top() + frame.top() + (room.height() - size.height()) / 2);
    return {topLeft, size};
}

void FitFirstWindow(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        window.resize(kFirstWindowSize);
        return;
    }
    const QMargins frame =
        window.isVisible() ? QMargins(window.geometry().left() - window.frameGeometry().left(),
                                      window.geometry().top() - window.frameGeometry().top(),
                                      window.frameGeometry().right() - window.geometry().right(),
                                      window.frameGeometry().bottom() - window.geometry().bottom())
                           : likelyFrame(window);
    const QRect fitted = FittedGeometry(kFirstWindowSize, screen->availableGeometry(), frame);
    // Never below what the window's parts need: the layouts then decide.
    window.resize(fitted.size());
    window.move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace varne::records
