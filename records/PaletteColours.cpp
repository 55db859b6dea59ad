/*
 * Colour helpers that choose a dark-palette or a light-palette value by the lightness of a
 * background. Plot lines, failure marks and problem labels thus stay readable on either kind of
 * palette.
 */
#include "records/PaletteColours.h"

#include <QLabel>

namespace varne::records {

bool IsDark(const QColor& background) {
    // Lightness under half: a background of lightness 0.2 is dark, one of 0.8 is not.
    return background.lightnessF() < 0.5;
}

QColor Mixed(const QColor& from, const QColor& to, double share) {
    // Each channel is mixed apart: from 0.0 to 1.0 at share 0.25 gives 0.25. Alpha is not mixed,
    // and the result is opaque.
    return QColor::fromRgbF(
        static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
        static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
        static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

QColor PlotLineColour(const QPalette& palette) {
    const QColor highlight = palette.color(QPalette::Highlight);
    // lighter(140) makes the highlight 40% brighter, so it stands out on a dark base.
    return IsDark(palette.color(QPalette::Base)) ? highlight.lighter(140) : highlight;
}

QColor PlotFailColour(const QPalette& palette) {
    return IsDark(palette.color(QPalette::Base)) ? QColor(0xFF, 0x6B, 0x5B)
                                                 : QColor(0xC0, 0x39, 0x2B);
}

void SetUpProblemLabel(QLabel& label) {
    label.setWordWrap(true);
    label.setTextFormat(Qt::PlainText);
    label.setAccessibleName(QLabel::tr("Problem"));
    // A copy of the label's own palette, judged by its own window colour, so only this label takes
    // the warning colour.
    QPalette warning = label.palette();
    warning.setColor(QPalette::WindowText, IsDark(warning.color(QPalette::Window))
                                               ? QColor(0xFF, 0x8A, 0x80)
                                               : QColor(0xB0, 0x20, 0x20));
    label.setPalette(warning);
}

} // namespace varne::records
