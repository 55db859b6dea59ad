/*
 * Puts the window's parts together: they are members built in the header's order, and the
 * constructor joins them with signal connections, places them and restores the kept placement.
 * Opening a library goes text → `ParseLibraryLocation` → `session_.open`, whose signals then call
 * `libraryClosing` for the old library and `libraryOpened` or `libraryFailed` for the new.
 * Background jobs are cancelled and waited for whenever the library is about to go (on closing, on
 * window close and in the destructor), and the model is detached before the session lets go. A
 * finished tester download reopens or reloads the library, filters to its new tests and selects
 * them once rows arrive.
 */
#include "records/RecordsWindow.h"

#include "base/ProgramVersion.h"
#include "library/RecordLibrary.h"
#include "records/OpenLibraryDialog.h"
#include "records/RecordsSettings.h"
#include "records/TestedByPrompt.h"
#include "records/WindowMenus.h"
#include "records/WindowPlacement.h"
#include "records/WindowWording.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <algorithm>

namespace varne::records {

RecordsWindow::RecordsWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(tr("Varne Records"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/varne-records.png")));
    setAcceptDrops(true);
    connectActions();
    placeParts();

    connect(&session_, &LibrarySession::closing, this, &RecordsWindow::libraryClosing);
    connect(&session_, &LibrarySession::opened, this, &RecordsWindow::libraryOpened);
    connect(&session_, &LibrarySession::openFailed, this, &RecordsWindow::libraryFailed);
    // Reloads asked for by the session go straight to the parts that read assets and tests.
    connect(&session_, &LibrarySession::assetsToReload, &assets_, &AssetPanels::reload);
    connect(&session_, &LibrarySession::testsToReload, &browser_, &TableBrowser::reload);
    // `bad` picks an error message over an information one.
    connect(&download_, &TesterDownloadControls::told, this, [this](const QString& text, bool bad) {
        messages_.showMessage(bad ? MessageBar::Kind::Error : MessageBar::Kind::Information, text);
    });
    connect(&download_, &TesterDownloadControls::ended, this, &RecordsWindow::downloadEnded);
    // The asset chosen in the tree narrows the table, and what the changes work on.
    connect(&tree_, &AssetTree::scopeChosen, this, [this](const AssetScope& scope) {
        filterBar_.setScope(scope);
        changes_.updateActions();
    });
    // Every selection change re-evaluates which changes apply to the selected rows.
    connect(table_.selectionModel(), &QItemSelectionModel::selectionChanged, &changes_,
            &LibraryChanges::updateActions);
    connect(&drift_, &DriftPlotDock::testChosen, this, &RecordsWindow::showTest);
    // One job at a time: what would start another waits for it.
    connect(&jobs_, &BackgroundJob::runningChanged, this, [this](bool running) {
        changes_.setJobRunning(running);
        // Export and print run as jobs too, so they wait while one runs.
        actions_.exportTests().setEnabled(!running);
        actions_.print().setEnabled(!running);
    });

    // After every part and dock is placed, so the kept window state can apply to the docks and the
    // splitter.
    RestoreWindowPlacement(*this, splitter_);
    // Read after the placement is restored, so the action matches the pane's visibility.
    actions_.details().setChecked(!detail_.isHidden());
    status_.update();
}

RecordsWindow::~RecordsWindow() {
    // First: a download under way is abandoned as the window goes, however long the rest of
    // the window takes to let go of its library.
    download_.abandon();
    // Jobs cancelled and waited for, then the model detached, so no job or view still reads the
    // library while the members are destroyed.
    jobs_.cancelAndWait();
    model_.setLibrary(nullptr);
}

void RecordsWindow::connectActions() {
    connect(&actions_.openLibrary(), &QAction::triggered, this, &RecordsWindow::chooseLibrary);
    connect(&actions_.importFiles(), &QAction::triggered, &importing_,
            &ImportController::chooseImport);
    connect(&actions_.exportTests(), &QAction::triggered, &exporting_,
            &ExportPrintController::chooseExport);
    connect(&actions_.print(), &QAction::triggered, &exporting_, &ExportPrintController::print);
    connect(&actions_.quit(), &QAction::triggered, this, &QWidget::close);
    connect(&actions_.find(), &QAction::triggered, this, [this] { filterBar_.focusSearch(); });
    connect(&actions_.clearFilters(), &QAction::triggered, this, [this] { filterBar_.clear(); });
    connect(&actions_.selectAll(), &QAction::triggered, this, [this] { table_.selectAll(); });
    // The clipboard gets the selection as `historyLines` formats it.
    connect(&actions_.copy(), &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(selection_.historyLines()); });
    connect(&actions_.reload(), &QAction::triggered, &session_, &LibrarySession::reloadAll);
    // `toggled` fires for `setChecked` calls too, so checking the action in code also shows or
    // hides the pane.
    connect(&actions_.details(), &QAction::toggled, &detail_, &QWidget::setVisible);
    connect(&actions_.testedBy(), &QAction::triggered, this, [this] {
        // Nothing is shown when the prompt gives no name.
        if (const auto name = AskTestedBy(this)) {
            messages_.showMessage(MessageBar::Kind::Information,
                                  tr("The PDF reports are signed by %1.").arg(*name));
        }
    });
    connect(&actions_.about(), &QAction::triggered, this, &RecordsWindow::about);
}

void RecordsWindow::placeParts() {
    // Actions added to a widget become its context menu when it uses the actions-context-menu
    // policy, as the table does.
    tree_.addActions({&changes_.newAsset(), &changes_.newAssetBelow(), &changes_.editAsset(),
                      &changes_.removeAsset()});
    table_.addActions({&actions_.copy(), &changes_.assignTo(), &changes_.unassign(),
                       &changes_.assessAgain(), &changes_.addNote(), &actions_.exportTests()});
    detail_.setAddNoteAction(&changes_.addNote());
    setCentralWidget(&centre_);
    BuildMenusAndToolBar(*this, {actions_, changes_, download_, due_, drift_, columns_});
    // Stretch 1 lets the count label take the left of the bar; permanent widgets sit on the right.
    statusBar()->addWidget(&status_.countLabel(), 1);
    statusBar()->addPermanentWidget(&jobs_.progressBar());
    statusBar()->addPermanentWidget(&jobs_.cancelButton());
    statusBar()->addPermanentWidget(&download_.progressBar());
    statusBar()->addPermanentWidget(&download_.stateLabel());
    statusBar()->addPermanentWidget(&status_.libraryLabel());
    // Docks start hidden; the placement restored in the constructor afterwards may show them.
    addDockWidget(Qt::BottomDockWidgetArea, &due_);
    due_.hide();
    addDockWidget(Qt::BottomDockWidgetArea, &drift_);
    drift_.hide();
}

// Looks among the window's child actions first (`findChild` searches all descendants), then among
// actions added to the window with `addAction`; null when neither has that object name.
QAction* RecordsWindow::action(const QString& objectName) const {
    if (QAction* own = findChild<QAction*>(objectName)) {
        return own;
    }
    const QList<QAction*> added = actions();
    const auto found = std::find_if(added.begin(), added.end(), [&](const QAction* a) {
        return a->objectName() == objectName;
    });
    return found != added.end() ? *found : nullptr;
}

bool RecordsWindow::openLibrary(const QString& locationText) {
    std::string error;
    // `QFile::encodeName` gives the bytes the local file system uses for the name, so paths with
    // non-ASCII characters reach the parser intact.
    const auto location =
        library::ParseLibraryLocation(QFile::encodeName(locationText).toStdString(), error);
    if (!location) {
        messages_.showMessage(MessageBar::Kind::Error,
                              tr("%1 is not a library location: %2")
                                  .arg(locationText, QString::fromStdString(error)));
        return false;
    }
    return openLibrary(*location);
}

bool RecordsWindow::openLibrary(const library::LibraryLocation& location) {
    // A library that opens but whose first read into the model fails also counts as false.
    return session_.open(location) && model_.readError().isEmpty();
}

void RecordsWindow::libraryClosing() {
    jobs_.cancelAndWait();        // its work was on the library open before
    changes_.undoStack().clear(); // its changes were of the library open before
    model_.setLibrary(nullptr);
}

void RecordsWindow::libraryFailed(const QString& reason) {
    // The message bar tells the reason in the window's words; the rest resets the window to having
    // no library.
    messages_.showMessage(MessageBar::Kind::Error, LibraryRefusalInWindowWords(reason));
    setWindowTitle(tr("Varne Records"));
    // Enabled whatever a read-only library left it at.
    actions_.importFiles().setEnabled(true);
    browser_.updateKinds();
    assets_.reload();
    status_.update();
}

void RecordsWindow::libraryOpened() {
    library::RecordLibrary& library = *session_.library();
    const library::LibraryLocation& location = library.location();
    messages_.hide();
    // A library in a place the program may not write is read as it is, and changed by nothing.
    const bool readOnly = library.readOnly();
    setWindowTitle((readOnly ? tr("%1 (read-only) — Varne Records") : tr("%1 — Varne Records"))
                       .arg(QString::fromStdString(location.describe())));
    actions_.importFiles().setEnabled(!readOnly);
    // SQLite libraries use the "sqlite" layout; every other engine uses "postgresql".
    columns_.useEngine(location.engine == library::LibraryLocation::Engine::SQLite
                           ? QStringLiteral("sqlite")
                           : QStringLiteral("postgresql"));
    browser_.show(&library);
    // The assets come after the first rows are shown.
    QMetaObject::invokeMethod(&assets_, &AssetPanels::reload, Qt::QueuedConnection);
    changes_.updateActions();
}

void RecordsWindow::downloadEnded(bool written, const QStringList& messages, bool failure) {
    if (written) {
        // The tests this download added: the library's "new in the latest download".
        if (!session_.library() && session_.location()) {
            // A known location with no library open is opened first, so the reload below has a
            // library to read.
            openLibrary(*session_.location());
        }
        // The filter is set before the reload, so the reload reads only the new tests.
        filterBar_.showOnlyNew();
        session_.reloadAll();
        // Selection waits until the browser has rows; selecting now would select nothing.
        browser_.whenRowsShown([this] { table_.selectAll(); });
        // This download is seen: the watcher does not take it for another program's.
        session_.markSeen();
    }
    // Messages are shown whether or not anything was written; `failure` makes them errors.
    if (!messages.isEmpty()) {
        messages_.showMessage(failure ? MessageBar::Kind::Error : MessageBar::Kind::Information,
                              messages.join(QLatin1Char('\n')));
    }
}

void RecordsWindow::closeEvent(QCloseEvent* event) {
    // Jobs end before the placement and columns are kept, and the close is always accepted.
    jobs_.cancelAndWait();
    KeepWindowPlacement(*this, splitter_);
    columns_.save();
    event->accept();
}

void RecordsWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Unaccepted, the drag is refused, and no drop arrives.
    if (importing_.acceptsDrag(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void RecordsWindow::dropEvent(QDropEvent* event) {
    // Only raw downloads in the drop are imported; a drop with none is ignored.
    const QStringList files = ImportController::rawDownloadsIn(*event->mimeData());
    if (!files.isEmpty()) {
        event->acceptProposedAction();
        importing_.importFiles(files);
    }
}

void RecordsWindow::chooseLibrary() {
    // A fresh settings object reads the same store as every other one in the program.
    OpenLibraryDialog dialog(RecordsSettings().recentLibraries(), this);
    // A cancelled dialog or an empty location opens nothing.
    if (dialog.exec() == QDialog::Accepted && !dialog.location().isEmpty()) {
        openLibrary(dialog.location());
    }
}

void RecordsWindow::about() {
    QMessageBox::about(
        this, tr("About Varne Records"),
        tr("<b>Varne Records</b> %1<p>Every test downloaded from Varne relay test sets, "
           "found, looked at, exported and printed.</p>")
            .arg(QString::fromLatin1(kProgramVersion)));
}

// A test chosen elsewhere (a point of the drift plot) made the current row, when the table
// shows it.
void RecordsWindow::showTest(const QString& fingerprint) {
    // The rows are read a page at a time: looked for among those a window can scroll to soon.
    constexpr int kRowsLookedAt = 5000;
    // Negative when the fingerprint is not among the first 5000 rows the model looks at.
    const int row = model_.rowOfFingerprint(fingerprint, kRowsLookedAt);
    if (row < 0) {
        messages_.showMessage(MessageBar::Kind::Information,
                              tr("That test is not among the rows shown; clear the filters to "
                                 "find it."));
        return;
    }
    const QModelIndex index = model_.index(row, 0);
    // Replaces the selection with the whole row, which also updates the change actions through
    // `selectionChanged`.
    table_.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    table_.scrollTo(index);
}

} // namespace varne::records
