#pragma once

#include "records/DriftLoader.h"

#include <QObject>
#include <QString>

namespace varne::records {

class AssetTree;
class DriftPlotDock;
class DueListDock;
class LibraryChanges;
class LibrarySession;
class MessageBar;

// The window's views of the library's assets, read again together: the asset tree with its
// counts, the assets due for testing (while the due list is shown) and the drift of the chosen
// asset's quantities (while the plot is shown, read on a thread of its own). A due asset
// activated is chosen in the tree.
class AssetPanels : public QObject {
    Q_OBJECT
public:
    AssetPanels(LibrarySession& session, AssetTree& tree, DueListDock& due, DriftPlotDock& drift,
                LibraryChanges& changes, MessageBar& messages, QObject* parent = nullptr);

    // Reads the assets again: the tree (its counts), the due list and the drift plot shown.
    void reload();
    void showDue();
    void showDrift();

private:
    void tellReadFailure(const QString& reason);

    LibrarySession& session_;
    AssetTree& tree_;
    DueListDock& due_;
    DriftPlotDock& drift_;
    LibraryChanges& changes_;
    MessageBar& messages_;
    DriftLoader driftLoader_;
};

} // namespace varne::records
