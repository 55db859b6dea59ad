/*
 * Keeps a table header's column arrangement. The constructor snapshots the header's state as the
 * default. The context menu is rebuilt from the model each time it is asked for, and each entry
 * hides or shows its column through setColumnShown. useEngine saves the arrangement of the engine
 * being left, then restores the one RecordsSettings keeps for the new engine, falling back to the
 * default when none is kept or it will not restore.
 */
#include "records/ColumnLayout.h"

#include "records/RecordsSettings.h"

#include <QHeaderView>

namespace varne::records {

ColumnLayout::ColumnLayout(QHeaderView& header, QObject* parent)
    : QObject(parent), header_(header) {
    header_.setSectionsMovable(true);
    // Taken after sections are made movable and before any kept state is restored, so reset and a
    // failed restore bring back the header exactly as it was built.
    default_ = header_.saveState();
    header_.setContextMenuPolicy(Qt::CustomContextMenu);
    reset_.setObjectName(QStringLiteral("resetColumns"));
    reset_.setText(tr("Reset &Columns"));
    reset_.setStatusTip(tr("Show every column of the table in its first order and width"));
    connect(&reset_, &QAction::triggered, this, &ColumnLayout::reset);
    menu_.setObjectName(QStringLiteral("columnsMenu"));
    connect(&header_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        fillMenu();
        menu_.popup(header_.viewport()->mapToGlobal(at));
    });
}

void ColumnLayout::fillMenu() {
    menu_.clear();
    const QAbstractItemModel* model = header_.model();
    const int columns = model != nullptr ? model->columnCount() : 0;
    const int shown = columns - header_.hiddenSectionCount();
    // Entries follow the columns' on-screen order, not the model's.
    for (int visual = 0; visual < columns; ++visual) {
        const int column = header_.logicalIndex(visual);
        QAction* action =
            menu_.addAction(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setObjectName(QStringLiteral("column%1").arg(column));
        action->setCheckable(true);
        action->setChecked(!header_.isSectionHidden(column));
        // An entry is disabled only when it would hide the last shown column: with one of five
        // columns shown, the four hidden entries stay enabled and the shown one is greyed.
        action->setEnabled(header_.isSectionHidden(column) || shown > 1);
        connect(action, &QAction::toggled, this,
                [this, column](bool on) { setColumnShown(column, on); });
    }
    menu_.addSeparator();
    menu_.addAction(&reset_);
}

void ColumnLayout::setColumnShown(int column, bool shown) {
    const QAbstractItemModel* model = header_.model();
    if (model == nullptr || column < 0 || column >= model->columnCount()) {
        return;
    }
    if (!shown && header_.count() - header_.hiddenSectionCount() <= 1) {
        return;
    }
    header_.setSectionHidden(column, !shown);
    // A column shown again after being squeezed below twice the minimum width comes back at the
    // default width, so it can be seen.
    if (shown && header_.sectionSize(column) < header_.minimumSectionSize() * 2) {
        header_.resizeSection(column, header_.defaultSectionSize());
    }
}

void ColumnLayout::useEngine(const QString& engine) {
    if (engine == engine_) {
        return;
    }
    save();
    engine_ = engine;
    const QByteArray kept = RecordsSettings().columnState(engine_);
    if (kept.isEmpty() || !header_.restoreState(kept)) {
        header_.restoreState(default_);
    }
    header_.setSectionsMovable(true); // a layout kept by an earlier version may say otherwise
}

void ColumnLayout::save() const {
    if (!engine_.isEmpty()) {
        RecordsSettings().setColumnState(engine_, header_.saveState());
    }
}

void ColumnLayout::reset() {
    header_.restoreState(default_);
}

} // namespace varne::records
