#pragma once

#include "records/KeptSelection.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTableView;

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

class AssetTree;
class LibrarySession;
class MessageBar;
class RecordDetailPane;
class RecordFilterBar;
class RecordTableModel;
class StatusCounts;

// Browsing the table of tests: the filters (and the asset chosen in the tree) select its rows,
// the current row is shown in full in the detail pane, the kinds present are offered to the
// kind filter, the status bar counts what is shown, and a failure to read is told.
class TableBrowser : public QObject {
    Q_OBJECT
public:
    struct Parts {
        LibrarySession& session;
        RecordTableModel& model;
        RecordFilterBar& filterBar;
        AssetTree& tree;
        QTableView& table;
        RecordDetailPane& detail;
        MessageBar& messages;
        StatusCounts& status;
    };
    explicit TableBrowser(const Parts& parts, QObject* parent = nullptr);

    // Shows the tests of `library` that the filters select, the first one current; the kinds
    // follow after the first rows are shown.
    void show(library::RecordLibrary* library);
    // Reads the tests again, the current and selected tests kept.
    void reload();
    // Runs `then` once the rows being read are shown (at once when none are being read): what
    // was to follow an earlier read is dropped.
    void whenRowsShown(std::function<void()> then);
    // Offers the kinds of test the library holds to the kind filter.
    void updateKinds();
    void tellReadFailure(const QString& reason);

private:
    void applyFilter();
    void selectFirstRow();
    void showCurrent();

    Parts parts_;
    std::function<void()> afterRowsShown_;
    // A reload keeps the current and selected tests as they are when its rows replace them.
    bool keepOnReset_ = false;
    std::optional<KeptSelection> kept_;
};

} // namespace varne::records
