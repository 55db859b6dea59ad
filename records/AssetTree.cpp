/*
 * A tree view over its own AssetTreeModel that keeps the user's place across reloads. Model
 * indexes do not survive the model's reset, so open nodes are remembered by case-folded asset
 * path. showAssets reopens those paths and chooses again the node chosen before, or one asked for
 * with chooseWhenShown. The choosing_ flag silences scopeChosen and rememberOpen while the tree is
 * rebuilt, and one scopeChosen follows only if the chosen scope really changed. Drops are passed
 * on from the model's testsDropped signal.
 */
#include "records/AssetTree.h"

#include <QHeaderView>

namespace varne::records {

AssetTree::AssetTree(QWidget* parent) : QTreeView(parent) {
    setModel(&model_);
    setAccessibleName(tr("Assets"));
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Dropped on a node, never between nodes.
    setDragDropMode(QAbstractItemView::DropOnly);
    // Overwrite mode makes a drop over a row land on that row rather than between rows, matching
    // canDropMimeData, which refuses drops with a row.
    setDragDropOverwriteMode(true);
    setDropIndicatorShown(true);
    // While dragging, hovering 700 ms on a closed node opens it, so deeper assets can be reached
    // as drop targets.
    setAutoExpandDelay(700);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(AssetTreeModel::NameColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(AssetTreeModel::KindColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(AssetTreeModel::StateColumn, QHeaderView::ResizeToContents);
    // While showAssets rebuilds the tree, the reset and setCurrentIndex would change the current
    // index several times; choosing_ keeps those changes from each emitting scopeChosen.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!choosing_) {
            emit scopeChosen(chosen());
        }
    });
    connect(&model_, &AssetTreeModel::testsDropped, this, &AssetTree::testsDropped);
    connect(this, &QTreeView::expanded, this, &AssetTree::rememberOpen);
    connect(this, &QTreeView::collapsed, this, &AssetTree::rememberOpen);
    // Starts the view through the same path a reload takes, so it has a current index and a
    // remembered open set from the outset.
    clear();
}

void AssetTree::clear() {
    showAssets({}, 0, 0);
}

// Walks only rows reachable with indexBelow, that is rows under expanded parents, and stores the
// case-folded path of each expanded one.
void AssetTree::rememberOpen() {
    // During a rebuild, each expand() fires expanded; showAssets records the open set itself once
    // it is done.
    if (choosing_) {
        return;
    }
    open_.clear();
    for (QModelIndex index = model_.index(0, 0); index.isValid(); index = indexBelow(index)) {
        if (isExpanded(index)) {
            open_.insert(index.data(AssetTreeModel::PathRole).toString().toCaseFolded());
        }
    }
}

void AssetTree::showAssets(std::vector<library::AssetOverview> assets, qlonglong allTests,
                           qlonglong unassignedTests) {
    // Taken before the reset, since the reset invalidates the current index.
    const AssetScope before = chosen();
    const bool firstAssets = model_.empty();
    choosing_ = true;
    model_.setAssets(std::move(assets), allTests, unassignedTests);
    if (firstAssets) {
        expandToDepth(0); // the top levels open, at first
    } else {
        // Walks every node: opens those opened before.
        std::vector<QModelIndex> pending{QModelIndex()};
        while (!pending.empty()) {
            const QModelIndex parent = pending.back();
            pending.pop_back();
            for (int row = 0; row < model_.rowCount(parent); ++row) {
                const QModelIndex child = model_.index(row, 0, parent);
                if (open_.contains(
                        child.data(AssetTreeModel::PathRole).toString().toCaseFolded())) {
                    expand(child);
                }
                pending.push_back(child);
            }
        }
    }
    // chooseWhenShown_ wins once and is then forgotten. After renaming "A" to "B", before still
    // names "A", which is gone, while the asked scope picks "B".
    QModelIndex again = model_.indexOf(chooseWhenShown_.value_or(before));
    chooseWhenShown_.reset();
    // When neither is found, the node a default AssetScope resolves to is chosen.
    if (!again.isValid()) {
        again = model_.indexOf({});
    }
    // Opens every ancestor so the chosen row is visible.
    for (QModelIndex above = again.parent(); above.isValid(); above = above.parent()) {
        expand(above);
    }
    setCurrentIndex(again);
    choosing_ = false;
    // Records the open set as it now stands: the nodes reopened plus the ancestors opened for the
    // choice.
    rememberOpen();
    // Scopes are compared rather than indexes, so a reload that keeps the same node emits nothing
    // even though the index was replaced.
    if (chosen() != before) {
        emit scopeChosen(chosen());
    }
}

// choosing_ is not set here, so when the node differs, setCurrentIndex emits scopeChosen through
// currentChanged. On false, the current node stays as it was.
bool AssetTree::choose(const AssetScope& scope) {
    const QModelIndex found = model_.indexOf(scope);
    if (!found.isValid()) {
        return false;
    }
    for (QModelIndex above = found.parent(); above.isValid(); above = above.parent()) {
        expand(above);
    }
    setCurrentIndex(found);
    scrollTo(found);
    return true;
}

// An invalid current index gives a default scope, no asset and zero tests through the model's
// lookups.
AssetScope AssetTree::chosen() const {
    return model_.scopeAt(currentIndex());
}

const library::AssetOverview* AssetTree::chosenAsset() const {
    return model_.assetAt(currentIndex());
}

std::size_t AssetTree::testsBelowChosen() const {
    return model_.testsBelow(currentIndex());
}

} // namespace varne::records
