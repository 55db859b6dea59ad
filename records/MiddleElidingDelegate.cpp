/*
 * ElidedAssetPath shortens a slash-separated path by dropping whole levels from its middle rather
 * than cutting characters. The delegate runs it on each cell's text in initStyleOption. The text
 * handed to painting is therefore already short, and Qt's right-eliding only cuts what still does
 * not fit.
 */
#include "records/MiddleElidingDelegate.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>

namespace varne::records {

QString ElidedAssetPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) {
        return path;
    }
    const QStringList levels = path.split(QLatin1Char('/'));
    const QString ellipsis = QStringLiteral("…");
    const QString& own = levels.back();
    // With a single level there is no middle to drop, so the text is cut at its end.
    if (levels.size() < 2) {
        return metrics.elidedText(path, Qt::ElideRight, width);
    }
    // The levels nearest the asset, the most that fit; the top level before them when it costs
    // none of them.
    const auto mostThatFit = [&](bool withTop, QString& best) {
        // kept counts levels taken from the end, and the loop stops at the first text too wide.
        // The bound always drops at least one level, and one more when the top is added. For
        // "A/B/C/D" the texts tried are "…/D", "…/C/D", "…/B/C/D", or with the top "A/…/D",
        // "A/…/C/D".
        qsizetype most = 0;
        for (qsizetype kept = 1; kept < levels.size() - (withTop ? 1 : 0); ++kept) {
            QString text = ellipsis + QLatin1Char('/') + levels.mid(levels.size() - kept).join('/');
            if (withTop) {
                text = levels.front() + QLatin1Char('/') + text;
            }
            if (metrics.horizontalAdvance(text) > width) {
                break;
            }
            best = text;
            most = kept;
        }
        return most;
    };
    QString nearest;
    QString topAndNearest;
    const qsizetype kept = mostThatFit(false, nearest);
    // The top is added only when it fits beside as many levels as without it. With room for
    // "…/C/D" but only for "A/…/D", "…/C/D" wins.
    if (kept > 0 && mostThatFit(true, topAndNearest) == kept) {
        return topAndNearest;
    }
    if (kept > 0) {
        return nearest;
    }
    // Not even "…/name" fits: it is cut at its right end.
    return metrics.elidedText(ellipsis + QLatin1Char('/') + own, Qt::ElideRight, width);
}

void MiddleElidingDelegate::initStyleOption(QStyleOptionViewItem* option,
                                            const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QStyle* style =
        option->widget != nullptr ? option->widget->style() : QApplication::style();
    const int margin =
        style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    // The focus-frame margin plus one pixel comes off each side of the cell.
    const int room = option->rect.width() - 2 * margin;
    if (room > 0) {
        // A cell with no room keeps its text for Qt's own eliding.
        option->text = ElidedAssetPath(option->text, option->fontMetrics, room);
    }
    option->textElideMode = Qt::ElideRight;
}

} // namespace varne::records
