#pragma once

#include "records/AssetTreeModel.h"
#include "records/LibraryChanges.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace varne::records {

class AssetTree;
class BackgroundJob;
class LibrarySession;
class MessageBar;
class RecordFilterBar;
class TableSelection;

// Carries the window's changes of the library in and out: what LibraryChanges works on (the
// library open, the selected and current tests), the tests dropped on the asset tree (assigned
// to its asset, or taken off their assets), what a change tells, and the library read again after
// a change, its scope chosen in the tree.
class ChangePlumbing : public QObject {
    Q_OBJECT
public:
    // What the changes work on: `window` is their dialogs' parent.
    static LibraryChanges::Setup setupFor(QWidget& window, AssetTree& tree,
                                          const LibrarySession& session,
                                          const TableSelection& selection, BackgroundJob& jobs);

    ChangePlumbing(LibrarySession& session, LibraryChanges& changes, AssetTree& tree,
                   const RecordFilterBar& filterBar, MessageBar& messages,
                   QObject* parent = nullptr);

private:
    void testsDropped(const AssetScope& scope, const QStringList& fingerprints, bool move);
    // After a change of the library: everything read again, `scope` chosen in the tree.
    void libraryChanged(const AssetScope& scope);

    LibrarySession& session_;
    LibraryChanges& changes_;
    AssetTree& tree_;
    const RecordFilterBar& filterBar_;
    MessageBar& messages_;
};

} // namespace varne::records
