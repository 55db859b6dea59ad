#include "records/RecordsWindow.h"

#include "base/ConfigureFolder.h"
#include "base/ProgramVersion.h"
#include "library/ChangeWait.h"
#include "library/LibraryContents.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "records/AssetPanels.h"
#include "records/DownloadFromTester.h"
#include "records/ExportPrintController.h"
#include "records/ImportController.h"
#include "records/KeptSelection.h"
#include "records/LibraryWatcher.h"
#include "records/MessageBar.h"
#include "records/OpenLibraryDialog.h"
#include "records/RecordDetailPane.h"
#include "records/RecordFilterBar.h"
#include "records/RecordTableModel.h"
#include "records/RecordsCentre.h"
#include "records/RecordsSettings.h"
#include "records/ScreenFit.h"
#include "records/TableSelection.h"
#include "records/TestedByPrompt.h"
#include "records/TesterDownloadControls.h"
#include "records/WindowMenus.h"
#include "records/WindowWording.h"
#include "report/model/ReportFacts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <filesystem>

namespace varne::records {

namespace {

// Rows searched for the test that was current when the rows are read again.
constexpr int kRowsSearchedAfterReload = 1000;

} // namespace

RecordsWindow::RecordsWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(tr("Varne Records"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/varne-records.png")));
    setAcceptDrops(true);
    connectActions();
    connect(&download_, &TesterDownloadControls::told, this, [this](const QString& text, bool bad) {
        messages_.showMessage(bad ? MessageBar::Kind::Error : MessageBar::Kind::Information, text);
    });
    connect(&download_, &TesterDownloadControls::ended, this, &RecordsWindow::downloadEnded);
    buildCentre();
    BuildMenusAndToolBar(*this, {actions_, changes_, download_, due_, drift_, columns_});
    countLabel_.setAccessibleName(tr("Tests shown"));
    libraryLabel_.setAccessibleName(tr("Library"));
    libraryLabel_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(&countLabel_, 1);
    statusBar()->addPermanentWidget(&download_.progressBar());
    statusBar()->addPermanentWidget(&download_.stateLabel());
    statusBar()->addPermanentWidget(&libraryLabel_);
    // A change waits for another program's change on the window's own thread: the notice is
    // painted at once, and goes once the change is made (its time has passed by then).
    library::SetChangeWaitNotice([bar = statusBar()] {
        const auto tell = [bar] {
            bar->showMessage(tr("Waiting for another program's change to the library…"),
                             static_cast<int>(library::kChangeWaitNoticeAfter.count()));
            bar->repaint();
        };
        QMetaObject::invokeMethod(bar, tell,
                                  QThread::currentThread() == bar->thread() ? Qt::DirectConnection
                                                                            : Qt::QueuedConnection);
    });
    connect(&model_, &RecordTableModel::readFailed, this, &RecordsWindow::tellReadFailure);
    connect(&model_, &RecordTableModel::rowsCounted, this, &RecordsWindow::updateStatus);
    connect(&session_, &LibrarySession::closing, this, &RecordsWindow::libraryClosing);
    connect(&session_, &LibrarySession::opened, this, &RecordsWindow::libraryOpened);
    connect(&session_, &LibrarySession::openFailed, this, &RecordsWindow::libraryFailed);
    connect(&session_, &LibrarySession::assetsToReload, &assets_, &AssetPanels::reload);
    connect(&session_, &LibrarySession::testsToReload, this, &RecordsWindow::reloadAfterAdd);

    // The asset tree, the due list and the changes of the library.
    connect(&tree_, &AssetTree::scopeChosen, this, [this](const AssetScope& scope) {
        filterBar_.setScope(scope);
        changes_.updateActions();
    });
    connect(&tree_, &AssetTree::testsDropped, this, &RecordsWindow::testsDropped);
    connect(&changes_, &LibraryChanges::told, this, [this](const QString& text, bool error) {
        messages_.showMessage(error ? MessageBar::Kind::Error : MessageBar::Kind::Information,
                              LibraryRefusalInWindowWords(text));
    });
    connect(&changes_, &LibraryChanges::changed, this, &RecordsWindow::libraryChanged);
    connect(table_.selectionModel(), &QItemSelectionModel::selectionChanged, &changes_,
            &LibraryChanges::updateActions);
    addDockWidget(Qt::BottomDockWidgetArea, &due_);
    due_.hide();
    addDockWidget(Qt::BottomDockWidgetArea, &drift_);
    drift_.hide();
    restoreSettings();
    updateStatus();
}

RecordsWindow::~RecordsWindow() {
    library::SetChangeWaitNotice({});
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
    connect(&actions_.copy(), &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(selection_.historyLines()); });
    connect(&actions_.reload(), &QAction::triggered, &session_, &LibrarySession::reloadAll);
    connect(&actions_.testedBy(), &QAction::triggered, this, [this] {
        if (const auto name = AskTestedBy(this)) {
            messages_.showMessage(MessageBar::Kind::Information,
                                  tr("The PDF reports are signed by %1.").arg(*name));
        }
    });
    connect(&actions_.about(), &QAction::triggered, this, &RecordsWindow::about);
}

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

bool RecordsWindow::downloadFromTester() {
    return download_.start();
}

void RecordsWindow::downloadEnded(bool written, const QStringList& messages, bool failure) {
    if (written) {
        // The tests this download added: the library's "new in the latest download".
        if (!session_.library() && session_.location()) {
            openLibrary(*session_.location());
        }
        filterBar_.showOnlyNew();
        session_.reloadAll();
        table_.selectAll();
        // This download is seen: the watcher does not take it for another program's.
        session_.markSeen();
    }
    if (!messages.isEmpty()) {
        messages_.showMessage(failure ? MessageBar::Kind::Error : MessageBar::Kind::Information,
                              messages.join(QLatin1Char('\n')));
    }
}

void RecordsWindow::buildCentre() {
    tree_.addActions({&changes_.newAsset(), &changes_.newAssetBelow(), &changes_.editAsset(),
                      &changes_.removeAsset()});
    table_.addActions({&actions_.copy(), &changes_.assignTo(), &changes_.unassign(),
                       &changes_.assessAgain(), &changes_.addNote(), &actions_.exportTests()});
    detail_.setAddNoteAction(&changes_.addNote());
    setCentralWidget(&centre_);

    connect(&filterBar_, &RecordFilterBar::filterChanged, this, &RecordsWindow::applyFilter);
    connect(table_.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RecordsWindow::showCurrent);
    connect(&model_, &QAbstractItemModel::modelReset, this, &RecordsWindow::showCurrent);
    connect(&actions_.details(), &QAction::toggled, &detail_, &QWidget::setVisible);
}

void RecordsWindow::restoreSettings() {
    RecordsSettings settings;
    if (!restoreGeometry(settings.geometry())) {
        FitFirstWindow(*this);
    }
    restoreState(settings.windowState());
    if (!splitter_.restoreState(settings.splitterState())) {
        const int character = fontMetrics().averageCharWidth();
        splitter_.setSizes({character * 30, character * 100, character * 62});
    }
    actions_.details().setChecked(!detail_.isHidden());
}

void RecordsWindow::closeEvent(QCloseEvent* event) {
    RecordsSettings settings;
    settings.setGeometry(saveGeometry());
    settings.setWindowState(saveState());
    settings.setSplitterState(splitter_.saveState());
    columns_.save();
    event->accept();
}

bool RecordsWindow::openLibrary(const QString& locationText) {
    std::string error;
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
    return session_.open(location) && model_.readError().isEmpty();
}

void RecordsWindow::libraryClosing() {
    changes_.undoStack().clear(); // its changes were of the library open before
    model_.setLibrary(nullptr);
}

void RecordsWindow::libraryFailed(const QString& reason) {
    messages_.showMessage(MessageBar::Kind::Error, LibraryRefusalInWindowWords(reason));
    setWindowTitle(tr("Varne Records"));
    actions_.importFiles().setEnabled(true);
    updateKinds();
    assets_.reload();
    updateStatus();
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
    columns_.useEngine(location.engine == library::LibraryLocation::Engine::SQLite
                           ? QStringLiteral("sqlite")
                           : QStringLiteral("postgresql"));
    model_.setFilter(filterBar_.filter());
    model_.setLibrary(&library);
    if (model_.rowCount() > 0) {
        table_.selectionModel()->setCurrentIndex(
            model_.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    updateStatus();
    // The kinds and the assets come after the first rows are shown.
    QMetaObject::invokeMethod(this, &RecordsWindow::updateKinds, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&assets_, &AssetPanels::reload, Qt::QueuedConnection);
    changes_.updateActions();
}

void RecordsWindow::applyFilter() {
    if (tree_.chosen() != filterBar_.scope()) { // the filters cleared: the tree follows
        tree_.choose(filterBar_.scope());
    }
    model_.setFilter(filterBar_.filter());
    if (model_.rowCount() > 0) {
        table_.selectionModel()->setCurrentIndex(
            model_.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    updateStatus();
}

void RecordsWindow::reloadAfterAdd() {
    const KeptSelection kept(table_, model_);
    model_.reload();
    kept.restore(table_, model_, kRowsSearchedAfterReload);
    updateKinds();
    updateStatus();
}

void RecordsWindow::showCurrent() {
    const QModelIndex current = table_.currentIndex();
    const auto row = current.isValid() ? model_.rowAt(current.row()) : std::nullopt;
    if (!row || !session_.library()) {
        detail_.showRecord(std::nullopt);
        return;
    }
    try {
        detail_.showRecord(ReadRecordDetails(*session_.library(), row->fingerprint));
    } catch (const library::LibraryError& e) {
        detail_.showRecord(std::nullopt);
        tellReadFailure(QString::fromStdString(e.what()));
    }
}

void RecordsWindow::updateStatus() {
    if (!session_.library()) {
        countLabel_.setText(tr("No library open"));
        libraryLabel_.setText(session_.location()
                                  ? QString::fromStdString(session_.location()->describe())
                                  : QString());
        return;
    }
    const qlonglong shown = model_.shownCount();
    if (model_.counting()) {
        countLabel_.setText(tr("Counting the tests shown of %1…").arg(model_.totalCount()));
        return;
    }
    QString count = (shown == 1 ? tr("1 test shown of %1") : tr("%1 tests shown of %2").arg(shown))
                        .arg(model_.totalCount());
    if (filterBar_.scope().kind == AssetScope::Kind::Asset) {
        count += tr(" · asset %1 and below").arg(filterBar_.scope().path);
    } else if (filterBar_.scope().kind == AssetScope::Kind::Unassigned) {
        count += tr(" · of no asset");
    }
    countLabel_.setText(count);
    libraryLabel_.setText(
        tr("Library: %1").arg(QString::fromStdString(session_.library()->location().describe())));
}

QString RecordsWindow::statusText() const {
    return countLabel_.text() + QStringLiteral(" — ") + libraryLabel_.text();
}

void RecordsWindow::updateKinds() {
    QStringList kinds;
    if (session_.library()) {
        try {
            kinds = library::KindsPresent(*session_.library());
        } catch (const library::LibraryError& e) {
            tellReadFailure(QString::fromStdString(e.what()));
        }
    }
    filterBar_.setKinds(kinds);
}

void RecordsWindow::libraryChanged(const AssetScope& scope) {
    const AssetScope before = filterBar_.scope();
    assets_.reload();
    if (!tree_.choose(scope)) {
        tree_.choose({});
    }
    if (filterBar_.scope() == before) { // the same tests asked for: read again, the row kept
        reloadAfterAdd();
    }
}

void RecordsWindow::testsDropped(const AssetScope& scope, const QStringList& fingerprints,
                                 bool move) {
    if (session_.readOnly()) {
        messages_.showMessage(
            MessageBar::Kind::Error,
            tr("The library %1 is read-only: nothing was changed.")
                .arg(QString::fromStdString(session_.library()->location().describe())));
        return;
    }
    // After the drop has ended: the change reads the tree again.
    QTimer::singleShot(0, this, [this, scope, fingerprints, move] {
        const auto tests = LibraryChanges::testsOf(fingerprints);
        const auto count = static_cast<std::size_t>(fingerprints.size());
        if (scope.kind == AssetScope::Kind::Unassigned) {
            if (changes_.confirmTests(tr("Take the %1 dropped tests off their assets?").arg(count),
                                      count)) {
                changes_.unassignTests(tests);
            }
        } else if (scope.kind == AssetScope::Kind::Asset) {
            if (changes_.confirmTests((move ? tr("Move the %1 dropped tests to %2?")
                                            : tr("Assign the %1 dropped tests to %2?"))
                                          .arg(count)
                                          .arg(scope.path),
                                      count)) {
                changes_.assignTests(scope.path, tests, move);
            }
        }
    });
}

LibraryChanges::Setup RecordsWindow::changesSetup() {
    LibraryChanges::Setup setup;
    setup.window = this;
    setup.tree = &tree_;
    // The library to change: none when none is open or it is read-only.
    setup.library = [this] { return session_.changeableLocation(); };
    setup.selectedCount = [this] { return selection_.count(); };
    setup.selectedTests = [this](library::RecordLibrary& writer) {
        return selection_.tests(writer);
    };
    setup.currentTest = [this] { return selection_.currentFingerprint(); };
    return setup;
}

void RecordsWindow::tellReadFailure(const QString& reason) {
    messages_.showMessage(MessageBar::Kind::Error, ReadFailureInWindowWords(reason));
}

bool RecordsWindow::exportTo(const QString& file) {
    return exporting_.exportTo(file);
}

bool RecordsWindow::printTo(QPrinter& printer) {
    return exporting_.printTo(printer);
}

QStringList RecordsWindow::importFiles(const QStringList& files) {
    return importing_.importFiles(files);
}

void RecordsWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (importing_.acceptsDrag(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void RecordsWindow::dropEvent(QDropEvent* event) {
    const QStringList files = ImportController::rawDownloadsIn(*event->mimeData());
    if (!files.isEmpty()) {
        event->acceptProposedAction();
        importing_.importFiles(files);
    }
}

void RecordsWindow::chooseLibrary() {
    OpenLibraryDialog dialog(RecordsSettings().recentLibraries(), this);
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

} // namespace varne::records
