#pragma once

#include "library/LibraryLocation.h"
#include "library/RecordSelection.h"
#include "records/AssetPanels.h"
#include "records/AssetTree.h"
#include "records/ColumnLayout.h"
#include "records/DriftPlotDock.h"
#include "records/DueListDock.h"
#include "records/ExportPrintController.h"
#include "records/ImportController.h"
#include "records/LibraryChanges.h"
#include "records/LibrarySession.h"
#include "records/MessageBar.h"
#include "records/RecordDetailPane.h"
#include "records/RecordFilterBar.h"
#include "records/RecordTableModel.h"
#include "records/RecordsCentre.h"
#include "records/TableSelection.h"
#include "records/TesterDownloadControls.h"
#include "records/WindowActions.h"
#include "records/WindowShortcuts.h"
#include "report/model/ReportFacts.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QSplitter>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// The records window: the library's assets in a tree, every test of the record library in a
// table that filters as `varne history` does (by the asset chosen in the tree too), the current
// test in full beside it, the assets due for testing, and the library's exports, printing,
// imports and changes (assets, assignment, notes) at hand.
class RecordsWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit RecordsWindow(QWidget* parent = nullptr);
    ~RecordsWindow() override;

    // Opens the library for reading (never creating or changing it). False when it cannot be
    // opened: the window then tells why and shows no tests.
    bool openLibrary(const library::LibraryLocation& location);
    // The same for a location as the user writes it (a file or a postgresql:// address).
    bool openLibrary(const QString& locationText);

    // Adds saved raw downloads to the library, as `varne import` does, and tells each file's
    // counts ("a.bin: 30 tests, 30 new"). Returns those lines (and the failures').
    QStringList importFiles(const QStringList& files);
    // Writes the tests shown (or the selected rows, when more than one is selected) to `file`
    // in the format its extension names, as `varne export` writes it (a PDF of an asset's tests
    // with the asset's fields in its header). False when not written.
    bool exportTo(const QString& file);
    // Paints the same pages as the PDF export on a printer.
    bool printTo(QPrinter& printer);
    // Downloads the tester's report (Ctrl+D), as `varne get` does, into the library open; false
    // when the download could not begin (no tester, its port not opened, one running).
    bool downloadFromTester();

    // What the window holds, for its tests.
    RecordTableModel& model() { return model_; }
    RecordFilterBar& filterBar() { return filterBar_; }
    RecordDetailPane& detailPane() { return detail_; }
    QTableView& table() { return table_; }
    MessageBar& messageBar() { return messages_; }
    AssetTree& assetTree() { return tree_; }
    DueListDock& dueList() { return due_; }
    DriftPlotDock& driftPlot() { return drift_; }
    LibraryChanges& changes() { return changes_; }
    QString statusText() const;
    library::RecordLibrary* library() const { return session_.library(); }
    DownloadFromTester& tester() const { return download_.tester(); }
    QAction* action(const QString& objectName) const;
    ColumnLayout& columns() { return columns_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectActions();
    void downloadEnded(bool written, const QStringList& messages, bool failure);
    void buildCentre();
    void restoreSettings();
    void libraryClosing();
    void libraryOpened();
    void libraryFailed(const QString& reason);
    void applyFilter();
    void reloadAfterAdd();
    void showCurrent();
    void updateStatus();
    void updateKinds();
    // After a change of the library: everything read again, `scope` chosen in the tree.
    void libraryChanged(const AssetScope& scope);
    void testsDropped(const AssetScope& scope, const QStringList& fingerprints, bool move);
    LibraryChanges::Setup changesSetup();
    void tellReadFailure(const QString& reason);
    void chooseLibrary();
    void about();

    // First: the parts below read its library, and let go of it before it goes.
    LibrarySession session_{this};
    // The download from the tester: its action, the report it writes, its progress and state.
    WindowActions actions_{*this};
    TesterDownloadControls download_{*this, [this] { return session_.location(); }};
    RecordTableModel model_{this};

    RecordsCentre centre_{model_, this};
    RecordFilterBar& filterBar_ = centre_.filterBar();
    MessageBar& messages_ = centre_.messages();
    QSplitter& splitter_ = centre_.splitter();
    AssetTree& tree_ = centre_.tree();
    QTableView& table_ = centre_.table();
    RecordDetailPane& detail_ = centre_.detail();
    // The table's columns as arranged, kept per library engine.
    ColumnLayout columns_{*table_.horizontalHeader(), this};
    DueListDock due_{this};
    DriftPlotDock drift_{this};
    TableSelection selection_{table_, model_};
    LibraryChanges changes_{changesSetup(), this};
    AssetPanels assets_{session_, tree_, due_, drift_, changes_, messages_, this};
    ExportPrintController exporting_{*this, session_, model_, selection_, messages_};
    ImportController importing_{
        *this, session_, messages_, actions_.importFiles(),
        [this](const library::LibraryLocation& location) { return openLibrary(location); }};
    QLabel countLabel_{this};
    QLabel libraryLabel_{this};

    // Last: the window's shortcuts from its fields too.
    WindowShortcuts shortcuts_{*this};
};

} // namespace varne::records
