/*
 * Answers what the user has selected in the table view, read against the row model: counts,
 * fingerprints, history lines, test keys and an export filter. allRowsSelected() decides the rest:
 * when it holds, count(), tests() and taken() go by the model's row count or filter instead of
 * listing rows.
 */
#include "records/TableSelection.h"

#include "records/LibraryChanges.h"
#include "records/RecordTableModel.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace varne::records {

bool TableSelection::allRowsSelected() const {
    const QItemSelectionModel* selection = table_.selectionModel();
    const int rows = model_.rowCount();
    // No rows, or a model still counting, is never taken as a full selection.
    if (rows == 0 || model_.counting()) {
        return false;
    }
    qsizetype selected = 0;
    for (const QItemSelectionRange& range : selection->selection()) {
        // Each range adds its span of rows; a range from row 3 to row 7 adds 5.
        selected += range.bottom() - range.top() + 1;
    }
    // The summed span must reach the row count, and both the first and the last rows must be
    // selected.
    return selected >= rows && selection->isRowSelected(0) && selection->isRowSelected(rows - 1);
}

std::size_t TableSelection::count() const {
    const QItemSelectionModel* selection = table_.selectionModel();
    if (selection == nullptr || !selection->hasSelection()) {
        return 0;
    }
    // With every row selected, the model's row count is given without listing the selected rows.
    return allRowsSelected() ? static_cast<std::size_t>(model_.rowCount())
                             : static_cast<std::size_t>(selection->selectedRows().size());
}

QStringList TableSelection::fingerprints() const {
    QStringList fingerprints;
    for (const QModelIndex& index : table_.selectionModel()->selectedRows()) {
        // Rows the model does not return are skipped, so the list can be shorter than the
        // selection.
        if (const auto row = model_.rowAt(index.row())) {
            fingerprints << row->fingerprint;
        }
    }
    return fingerprints;
}

QString TableSelection::historyLines() const {
    QStringList lines;
    for (const QModelIndex& index : table_.selectionModel()->selectedRows()) {
        if (const auto row = model_.rowAt(index.row())) {
            lines << HistoryLineOf(*row);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

std::vector<library::TestKey> TableSelection::tests(library::RecordLibrary& library) const {
    // Every row shown: the filter's tests, however many (no row need be read for it).
    if (allRowsSelected()) {
        return library::SelectTestKeys(library, model_.filter());
    }
    return LibraryChanges::testsOf(fingerprints())(library);
}

std::function<std::vector<library::TestKey>(library::RecordLibrary&)>
TableSelection::taken() const {
    if (allRowsSelected()) {
        // The filter is copied into the function, which therefore does not read the model when it
        // is called later.
        return [filter = model_.filter()](library::RecordLibrary& library) {
            return library::SelectTestKeys(library, filter);
        };
    }
    return LibraryChanges::testsOf(fingerprints());
}

QString TableSelection::currentFingerprint() const {
    const QModelIndex current = table_.currentIndex();
    const auto row = current.isValid() ? model_.rowAt(current.row()) : std::nullopt;
    return row ? row->fingerprint : QString();
}

library::RecordFilter TableSelection::exportFilter() const {
    library::RecordFilter filter = model_.filter();
    const QModelIndexList selected = table_.selectionModel()->selectedRows();
    // Narrowing applies only when 2 to rowCount−1 rows are selected. One row, or all of them,
    // keeps the table's filter as it is; 3 of 50 rows yield their 3 fingerprints.
    if (selected.size() > 1 && selected.size() < model_.rowCount()) {
        std::vector<std::string> fingerprints;
        fingerprints.reserve(static_cast<std::size_t>(selected.size()));
        for (const QModelIndex& index : selected) {
            if (const auto row = model_.rowAt(index.row())) {
                fingerprints.push_back(row->fingerprint.toStdString());
            }
        }
        filter.fingerprints = std::move(fingerprints);
    }
    return filter;
}

} // namespace varne::records
