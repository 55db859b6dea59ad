/*
 * Lays out the records window's menu bar and main toolbar from actions owned by other objects; the
 * only things it creates are the menus and the toolbar. The same QAction is placed in several
 * spots, for example the download action in File, in Tester and on the toolbar, so its enabled
 * state and keys are shared across them. The dock toggles get their names, texts, keys and tips
 * here.
 */
#include "records/WindowMenus.h"

#include "records/ColumnLayout.h"
#include "records/DriftPlotDock.h"
#include "records/DueListDock.h"
#include "records/LibraryChanges.h"
#include "records/TesterDownloadControls.h"
#include "records/WindowActions.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace varne::records {

namespace {

// The context is the records window's, so these strings share its translations.
QString tr(const char* text) {
    return QCoreApplication::translate("varne::records::RecordsWindow", text);
}

} // namespace

void BuildMenusAndToolBar(QMainWindow& window, const MenuActions& actions) {
    WindowActions& own = actions.window;
    LibraryChanges& changes = actions.changes;
    QMenuBar* menus = window.menuBar();
    QMenu* file = menus->addMenu(tr("&File"));
    file->addAction(&own.openLibrary());
    file->addSeparator();
    // The download action belongs to the tester controls; it appears again in the Tester menu and
    // on the toolbar.
    file->addAction(&actions.download.action());
    file->addAction(&own.importFiles());
    file->addAction(&own.exportTests());
    file->addAction(&own.print());
    file->addAction(&own.testedBy());
    file->addSeparator();
    file->addAction(&own.quit());
    QMenu* edit = menus->addMenu(tr("&Edit"));
    edit->addAction(&changes.undo());
    edit->addAction(&changes.redo());
    edit->addSeparator();
    edit->addAction(&own.copy());
    edit->addAction(&own.selectAll());
    edit->addSeparator();
    edit->addAction(&changes.addNote());
    edit->addSeparator();
    edit->addAction(&own.find());
    edit->addAction(&own.clearFilters());
    QMenu* assets = menus->addMenu(tr("&Assets"));
    assets->addAction(&changes.newAsset());
    assets->addAction(&changes.newAssetBelow());
    assets->addAction(&changes.editAsset());
    assets->addAction(&changes.removeAsset());
    assets->addSeparator();
    assets->addAction(&changes.assignTo());
    assets->addAction(&changes.unassign());
    assets->addAction(&changes.assessAgain());
    assets->addSeparator();
    // A dock has a single toggle action, so the text and key set on it below also show here in
    // Assets.
    assets->addAction(actions.due.toggleViewAction());
    QMenu* tester = menus->addMenu(tr("&Tester"));
    tester->addAction(&actions.download.action());
    tester->addSeparator();
    tester->addSection(tr("Report of a Download"));
    tester->addActions(actions.download.outputActions());
    QMenu* view = menus->addMenu(tr("&View"));
    view->addAction(&own.reload());
    view->addAction(&own.details());
    view->addAction(&actions.columns.resetAction());
    QAction* dueList = actions.due.toggleViewAction();
    dueList->setObjectName(QStringLiteral("dueList"));
    dueList->setText(tr("D&ue List"));
    dueList->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    dueList->setStatusTip(tr("Show or hide the assets due for testing"));
    view->addAction(dueList);
    // As with the due list, the drift plot's toggle comes from its dock and gets its name, text,
    // key and tip here.
    QAction* driftPlot = actions.drift.toggleViewAction();
    driftPlot->setObjectName(QStringLiteral("driftPlot"));
    driftPlot->setText(tr("Dri&ft Plot"));
    driftPlot->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    driftPlot->setStatusTip(tr("Show or hide how the quantities of the asset chosen drift"));
    view->addAction(driftPlot);
    QMenu* help = menus->addMenu(tr("&Help"));
    help->addAction(&own.about());

    // QMainWindow::saveState() identifies toolbars by object name, so this name lets the kept
    // window state restore the bar.
    QToolBar* bar = window.addToolBar(tr("Main"));
    bar->setObjectName(QStringLiteral("mainToolBar"));
    bar->setAccessibleName(tr("Main toolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(&own.openLibrary());
    bar->addSeparator();
    bar->addAction(&actions.download.action());
    bar->addAction(&own.importFiles());
    bar->addAction(&own.exportTests());
    bar->addAction(&own.print());
    bar->addSeparator();
    bar->addAction(&changes.newAsset());
    bar->addAction(&changes.assignTo());
    bar->addSeparator();
    bar->addAction(&own.reload());
    // The toolbar's own show/hide toggle ends the View menu; it exists only once the bar does.
    view->addAction(bar->toggleViewAction());
}

} // namespace varne::records
