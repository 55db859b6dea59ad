#pragma once

#include <QStyledItemDelegate>

namespace varne::records {

// Shortens a text that does not fit in its middle: an asset's path keeps its top level and its
// own name ("North Substation/…/CT phase A"), where shortening at the end would leave only the
// levels that every row shares.
class MiddleElidingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace varne::records
