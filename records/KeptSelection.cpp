/*
 * The constructor records the table's current row and selection as fingerprints; restore reapplies
 * them after the model has been refilled. When every row was selected, only a flag and the row
 * count are kept rather than each fingerprint, so a select-all on a large table costs nothing to
 * keep.
 */
#include "records/KeptSelection.h"

#include "records/RecordTableModel.h"

#include <QItemSelection>
#include <QTableView>
#include <algorithm>

namespace varne::records {

KeptSelection::KeptSelection(const QTableView& table, const RecordTableModel& model)
    : rows_(model.rowCount()) {
    const QItemSelectionModel* selection = table.selectionModel();
    const QModelIndex current = table.currentIndex();
    if (const auto row = current.isValid() ? model.rowAt(current.row()) : std::nullopt) {
        current_ = row->fingerprint;
    }
    qsizetype count = 0;
    for (const QItemSelectionRange& range : selection->selection()) {
        // Adds up the rows covered by each selection range.
        count += range.bottom() - range.top() + 1;
    }
    // all_ requires a known row count (not still counting), enough selected rows, and both the
    // first and last rows selected. For example, 500 rows selected as ranges 0–249 and 250–499
    // give a count of 500.
    all_ = rows_ > 0 && !model.counting() && count >= rows_ && selection->isRowSelected(0) &&
           selection->isRowSelected(rows_ - 1);
    if (!all_) {
        for (const QModelIndex& index : selection->selectedRows()) {
            if (const auto row = model.rowAt(index.row())) {
                selected_.insert(row->fingerprint);
            }
        }
    }
}

void KeptSelection::restore(QTableView& table, const RecordTableModel& model, int within) const {
    QItemSelectionModel* selection = table.selectionModel();
    const int rows = model.rowCount();
    if (rows == 0) {
        return;
    }
    int currentRow = -1;
    QItemSelection again;
    qsizetype found = 0;
    const int last = std::min(within, rows);
    for (int row = 0; row < last; ++row) {
        // Stops early once the current test has been found (or none was kept) and every kept
        // fingerprint has matched a row.
        if ((current_.isEmpty() || currentRow >= 0) && found == selected_.size()) {
            break;
        }
        const auto test = model.rowAt(row);
        // A row with no test ends the scan, since no later row can be matched either.
        if (!test) {
            break;
        }
        if (test->fingerprint == current_) {
            currentRow = row;
        }
        if (selected_.contains(test->fingerprint)) {
            again.select(model.index(row, 0), model.index(row, model.columnCount() - 1));
            ++found;
        }
    }
    // An empty current_ means no row was current, so the first row becomes current. A kept current
    // test that is no longer shown leaves the current index untouched.
    if (currentRow < 0 && current_.isEmpty()) {
        currentRow = 0;
    }
    if (currentRow >= 0) {
        selection->setCurrentIndex(model.index(currentRow, 0), QItemSelectionModel::NoUpdate);
    }
    // Select-all is reapplied only when the row count is unchanged; otherwise the matched rows are
    // selected, or failing that, the current row alone.
    if (all_ && rows == rows_) {
        table.selectAll();
    } else if (!again.isEmpty()) {
        selection->select(again, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (currentRow >= 0) {
        selection->select(model.index(currentRow, 0),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

} // namespace varne::records
