#pragma once

#include "library/RecordSelection.h"
#include "library/TestKey.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <vector>

class QTableView;

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

class RecordTableModel;

// The rows the user has selected in the table of tests, and the current one, as the window's
// copy, changes and exports take them.
class TableSelection {
public:
    TableSelection(QTableView& table, RecordTableModel& model) : table_(table), model_(model) {}

    // Whether every row shown is selected (Ctrl+A): a change then takes the filter's tests,
    // however many, without reading a row.
    bool allRowsSelected() const;
    // How many tests are selected.
    std::size_t count() const;
    // The fingerprints of the selected rows, top to bottom as selected.
    QStringList fingerprints() const;
    // The selected rows as `varne history` prints them, one a line.
    QString historyLines() const;
    // The tests selected, looked up in `library`.
    std::vector<library::TestKey> tests(library::RecordLibrary& library) const;
    // The same, taken now: it holds copies only, to be looked up later on another thread.
    std::function<std::vector<library::TestKey>(library::RecordLibrary&)> taken() const;
    // The fingerprint of the current row; empty for none.
    QString currentFingerprint() const;
    // The filter of an export or print: the table's filter, narrowed to the selected rows when
    // more than one (and not all) are selected.
    library::RecordFilter exportFilter() const;

private:
    QTableView& table_;
    RecordTableModel& model_;
};

} // namespace varne::records
