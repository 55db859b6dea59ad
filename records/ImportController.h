#pragma once

#include "library/LibraryLocation.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMimeData;
class QWidget;

namespace varne::records {

class LibrarySession;
class MessageBar;

// The window's imports: saved raw downloads (.bin) added to the library, as `varne import` adds
// them, chosen by File > Import or dropped on the window. Tells each file's counts on the
// message line; the library is read again after (opened, when it was not there before).
class ImportController : public QObject {
    Q_OBJECT
public:
    // `importAction` says whether an import may be made now; `open` opens a library in the
    // window (true when it was opened and read).
    ImportController(QWidget& window, LibrarySession& session, MessageBar& messages,
                     const QAction& importAction,
                     std::function<bool(const library::LibraryLocation&)> open);

    // Adds the files to the library: the counts of each ("a.bin: 30 tests, 30 new"), and the
    // failures, in order.
    QStringList importFiles(const QStringList& files);
    // File > Import: asks for the files.
    void chooseImport();
    // Whether a drag holds raw downloads only, to be taken while an import may be made.
    bool acceptsDrag(const QMimeData& dragged) const;
    // The raw downloads among the files dropped, to be imported.
    static QStringList rawDownloadsIn(const QMimeData& dropped);

private:
    QWidget& window_;
    LibrarySession& session_;
    MessageBar& messages_;
    const QAction& importAction_;
    std::function<bool(const library::LibraryLocation&)> open_;
};

} // namespace varne::records
