#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStyledItemDelegate>

namespace varne::records {

// An asset's path shortened to `width` so that its own name (the last level) stays whole: the
// levels next to it are kept as far as they fit, and the top level before them when it costs
// none of them ("North Substation/…/Bay 2/Feeder relay", "…/Bay 2/Feeder relay",
// "…/Feeder relay"). Two assets of one name under different parents stay apart as long as the
// room allows; only when the name alone does not fit is it cut at its end.
QString ElidedAssetPath(const QString& path, const QFontMetrics& metrics, int width);

// Draws an asset's path shortened by ElidedAssetPath (the model's tooltip has it whole), where
// shortening at the end would leave only the levels that every row shares.
class MiddleElidingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace varne::records
