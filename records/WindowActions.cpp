/*
 * Sets up the window's own actions. Each gets its text, object name and keys, one tip used for
 * both the status bar and the tooltip, and an icon from the desktop theme with a style icon as
 * fallback. Each is added to the window, so its keys work even where no menu or toolbar shows it.
 */
#include "records/WindowActions.h"

#include <QIcon>
#include <QKeySequence>
#include <QStyle>
#include <QWidget>

namespace varne::records {

WindowActions::WindowActions(QWidget& window) : QObject(&window) {
    // The icon defaults to none, as for Select All, Test Details, Tested By and About.
    const auto make = [&window](QAction& a, const char* name, const QString& text,
                                const QKeySequence& keys, const QString& tip,
                                const QIcon& icon = {}) {
        a.setIcon(icon);
        a.setText(text);
        a.setObjectName(QLatin1String(name));
        a.setShortcut(keys);
        a.setStatusTip(tip);
        a.setToolTip(tip);
        window.addAction(&a);
    };
    // The theme name is tried first; the window's style gives the fallback when the theme has no
    // such icon.
    const auto themed = [&window](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(name), window.style()->standardIcon(fallback));
    };
    // QKeySequence::Open and the other standard keys take the platform's binding.
    make(open_, "openLibrary", tr("&Open Library..."), QKeySequence::Open,
         tr("Open an SQLite library file or a postgresql:// address"),
         themed("document-open", QStyle::SP_DialogOpenButton));
    make(import_, "import", tr("&Import..."), QKeySequence(Qt::CTRL | Qt::Key_I),
         tr("Add saved raw downloads (.bin) to the library"),
         themed("document-import", QStyle::SP_ArrowDown));
    make(export_, "export", tr("&Export..."), QKeySequence(Qt::CTRL | Qt::Key_E),
         tr("Write the tests shown, or the selected rows, as CSV, JSON or PDF"),
         themed("document-export", QStyle::SP_DialogSaveButton));
    make(print_, "print", tr("&Print..."), QKeySequence::Print,
         tr("Print the tests shown, or the selected rows, with a preview"),
         themed("document-print", QStyle::SP_FileDialogDetailedView));
    make(quit_, "quit", tr("&Quit"), QKeySequence::Quit, tr("Close the window"),
         themed("application-exit", QStyle::SP_DialogCloseButton));
    make(find_, "find", tr("&Find..."), QKeySequence::Find,
         tr("Search the tests by heading, date or result"),
         themed("edit-find", QStyle::SP_FileDialogContentsView));
    make(clearFilters_, "clearFilters", tr("C&lear Filters"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), tr("Show every test again"),
         themed("edit-clear", QStyle::SP_DialogResetButton));
    make(selectAll_, "selectAll", tr("Select &All"), QKeySequence::SelectAll,
         tr("Select every row shown"));
    make(copy_, "copy", tr("&Copy"), QKeySequence::Copy,
         tr("Copy the selected rows as varne history prints them"),
         themed("edit-copy", QStyle::SP_FileIcon));
    // The Ctrl+R set here is replaced just after by a list that keeps it as the first key.
    make(reload_, "reload", tr("&Reload"), QKeySequence(Qt::CTRL | Qt::Key_R),
         tr("Read the library again"), themed("view-refresh", QStyle::SP_BrowserReload));
    // F5 too, as on every desktop (the download from the tester has a key of its own).
    reload_.setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)});
    make(details_, "details", tr("Test &Details"), QKeySequence(Qt::Key_F9),
         tr("Show or hide the pane with the current test in full"));
    // Checkable, so triggering it flips its state; it starts checked.
    details_.setCheckable(true);
    details_.setChecked(true);
    // An empty key sequence: these two have no shortcut.
    make(testedBy_, "testedBy", tr("&Tested By..."), {},
         tr("The name the PDF reports are signed with under \"Tested by\""));
    make(about_, "about", tr("&About Varne Records"), {}, tr("The program's version"));
}

} // namespace varne::records
