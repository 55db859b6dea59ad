#pragma once

#include "library/LibraryLocation.h"
#include "records/AssetPanels.h"
#include "records/BackgroundJob.h"
#include "records/ChangePlumbing.h"
#include "records/ChangeWaitNotice.h"
#include "records/ColumnLayout.h"
#include "records/DriftPlotDock.h"
#include "records/DueListDock.h"
#include "records/ExportPrintController.h"
#include "records/ImportController.h"
#include "records/LibraryChanges.h"
#include "records/LibrarySession.h"
#include "records/RecordTableModel.h"
#include "records/RecordsCentre.h"
#include "records/StatusCounts.h"
#include "records/TableBrowser.h"
#include "records/TableSelection.h"
#include "records/TesterDownloadControls.h"
#include "records/WindowActions.h"
#include "records/WindowShortcuts.h"

#include <QAction>
#include <QHeaderView>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTableView>

class QPrinter;

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// The records window: the library's assets in a tree, every test of the record library in a
// table that filters as `varne history` does (by the asset chosen in the tree too), the current
// test in full beside it, the assets due for testing, and the library's exports, printing,
// imports and changes (assets, assignment, notes) at hand. Each job is a part of its own; the
// window puts them together.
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
    QStringList importFiles(const QStringList& files) { return importing_.importFiles(files); }
    // Writes the tests shown (or the selected rows, when more than one is selected) to `file`
    // in the format its extension names, as `varne export` writes it (a PDF of an asset's tests
    // with the asset's fields in its header). False when not written.
    bool exportTo(const QString& file) { return exporting_.exportTo(file); }
    // Paints the same pages as the PDF export on a printer.
    bool printTo(QPrinter& printer) { return exporting_.printTo(printer); }
    // Downloads the tester's report (Ctrl+D), as `varne get` does, into the library open; false
    // when the download could not begin (no tester, its port not opened, one running).
    bool downloadFromTester() { return download_.start(); }

    // What the window holds, for its tests.
    RecordTableModel& model() { return model_; }
    RecordFilterBar& filterBar() { return filterBar_; }
    RecordDetailPane& detailPane() { return detail_; }
    QTableView& table() { return table_; }
    MessageBar& messageBar() { return messages_; }
    // The tree and the due list as last read: their reads (off the window's thread) have been
    // waited for.
    AssetTree& assetTree() {
        waitForAssetReads();
        return tree_;
    }
    DueListDock& dueList() {
        waitForAssetReads();
        return due_;
    }
    // Lets the window's events run until the tree and the due list show what was last read.
    void waitForAssetReads() { assets_.reads().waitUntilIdle(); }
    DriftPlotDock& driftPlot() { return drift_; }
    LibraryChanges& changes() { return changes_; }
    BackgroundJob& jobs() { return jobs_; }
    QString statusText() const { return status_.text(); }
    library::RecordLibrary* library() const { return session_.library(); }
    DownloadFromTester& tester() const { return download_.tester(); }
    QAction* action(const QString& objectName) const;
    ColumnLayout& columns() { return columns_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public:
    // Makes the test of this fingerprint the current row, when the table shows it.
    void showTest(const QString& fingerprint);

private:
    void connectActions();
    void placeParts();
    void libraryClosing();
    void libraryOpened();
    void libraryFailed(const QString& reason);
    void downloadEnded(bool written, const QStringList& messages, bool failure);
    void chooseLibrary();
    void about();

    // First: the parts below read its library, and let go of it before it goes.
    LibrarySession session_{this};
    WindowActions actions_{*this};
    // The download from the tester: its action, the report it writes, its progress and state.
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
    // The long work (assessing, exports) off the window's thread, one job at a time.
    BackgroundJob jobs_{*this, messages_};
    LibraryChanges changes_{ChangePlumbing::setupFor(*this, tree_, session_, selection_, jobs_),
                            this};
    ChangePlumbing plumbing_{session_, changes_, tree_, filterBar_, messages_, this};
    AssetPanels assets_{session_, tree_, due_, drift_, changes_, messages_, this};
    StatusCounts status_{session_, model_, filterBar_, this};
    TableBrowser browser_{
        {session_, model_, filterBar_, tree_, table_, detail_, messages_, status_}, this};
    ExportPrintController exporting_{*this, session_, model_, selection_, messages_, jobs_};
    ImportController importing_{
        *this, session_, messages_, actions_.importFiles(),
        [this](const library::LibraryLocation& location) { return openLibrary(location); }};
    ChangeWaitNotice changeWait_{*statusBar()};
    // Last: the window's shortcuts from its fields too.
    WindowShortcuts shortcuts_{*this};
};

} // namespace varne::records
