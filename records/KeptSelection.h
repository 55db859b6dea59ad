#pragma once

#include <QSet>
#include <QString>

class QTableView;

namespace varne::records {

class RecordTableModel;

// The table's current and selected tests, kept by their fingerprints while the library is read
// again (another program's download, a change made in the window), and selected again after it:
// the tests a download added stay selected, whatever reads the library next.
class KeptSelection {
public:
    KeptSelection(const QTableView& table, const RecordTableModel& model);

    // Selects the kept tests again among the first `within` rows (every row when every row was
    // selected and as many are shown); the first row is made current when none was.
    void restore(QTableView& table, const RecordTableModel& model, int within) const;

private:
    QString current_;
    QSet<QString> selected_;
    bool all_ = false;
    int rows_ = 0;
};

} // namespace varne::records
