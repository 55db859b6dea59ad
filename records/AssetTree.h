#pragma once

#include "records/AssetTreeModel.h"

#include <QSet>
#include <QTreeView>
#include <optional>
#include <vector>

namespace varne::records {

// The asset tree beside the table: "All tests", "Unassigned" and the library's assets. The
// node chosen is the table's scope; tests dragged from the table are dropped on a node to go to
// its asset (or off their assets, on "Unassigned"). Reading the assets again keeps the nodes
// opened and the node chosen.
class AssetTree : public QTreeView {
    Q_OBJECT
public:
    explicit AssetTree(QWidget* parent = nullptr);

    // Shows these assets (ListAssets) and the counts of the top nodes, keeping what was open
    // and chosen (the whole library when the asset chosen is no longer there).
    void showAssets(std::vector<library::AssetOverview> assets, qlonglong allTests,
                    qlonglong unassignedTests);
    void clear();

    // Chooses the node of a scope, opening the nodes above it; false when there is none.
    bool choose(const AssetScope& scope);
    // Chooses `scope` once the tree next shows assets (a new or renamed asset is not in the
    // tree until it has been read again), or all tests when it is not among them then.
    void chooseWhenShown(const AssetScope& scope) { chooseWhenShown_ = scope; }
    AssetScope chosen() const;
    // The asset chosen; nothing for the nodes above the assets.
    const library::AssetOverview* chosenAsset() const;
    std::size_t testsBelowChosen() const;
    AssetTreeModel& assets() { return model_; }

signals:
    // The user (or choose()) chose another node.
    void scopeChosen(const AssetScope& scope);
    // Tests were dropped on a node.
    void testsDropped(const AssetScope& scope, const QStringList& fingerprints, bool move);

private:
    void rememberOpen();

    AssetTreeModel model_{AssetTreeModel::Rows::WithScopes, this};
    QSet<QString> open_; // the keys of the paths of the nodes opened
    bool choosing_ = false;
    std::optional<AssetScope> chooseWhenShown_;
};

} // namespace varne::records
