#pragma once

#include "records/BackgroundRead.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>

namespace varne::records {

class AssetTree;
class DriftPlotDock;
class DueListDock;
class LibraryChanges;
class LibrarySession;
class MessageBar;

// The window's views of the library's assets, read again together: the asset tree with its
// counts, the assets due for testing (while the due list is shown) and the drift of the chosen
// asset's quantities (while the plot is shown). A due asset activated is chosen in the tree.
// Each is read off the window's thread (on a million tests they take a while) and shown when read.
class AssetPanels : public QObject {
    Q_OBJECT
public:
    AssetPanels(LibrarySession& session, AssetTree& tree, DueListDock& due, DriftPlotDock& drift,
                LibraryChanges& changes, MessageBar& messages, QObject* parent = nullptr);

    // Reads the assets again: the tree (its counts), the due list and the drift plot shown.
    void reload();
    void showDue();
    void showDrift();
    // The reads of the tree and the due list, done off the window's thread.
    BackgroundRead& reads() { return reads_; }

private:
    void tellReadFailure(const QString& reason);
    void followSession();

    LibrarySession& session_;
    AssetTree& tree_;
    DueListDock& due_;
    DriftPlotDock& drift_;
    LibraryChanges& changes_;
    MessageBar& messages_;
    BackgroundRead reads_{this};
    bool readsFollowSession_ = false;
    // Reads asked for (on the window's thread; a read compares it with its own number).
    std::atomic<std::uint64_t> treeReadsAsked_{0};
    std::atomic<std::uint64_t> dueReadsAsked_{0};
    // The drift series of the asset chosen, read on a thread of their own.
    BackgroundRead driftReads_{this};
};

} // namespace varne::records
