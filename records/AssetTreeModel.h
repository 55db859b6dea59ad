#pragma once

#include "library/Assets.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace varne::records {

// What a node of the asset tree selects in the table: every test, the tests of no asset, or
// the tests of an asset and of the assets below it.
struct AssetScope {
    enum class Kind { AllTests, Unassigned, Asset };
    Kind kind = Kind::AllTests;
    QString path; // the asset's path as the library keeps it (Kind::Asset)

    bool operator==(const AssetScope&) const = default;
};

// The MIME type of tests dragged from the table: their fingerprints, one a line.
inline constexpr const char* kTestsMimeType = "application/x-varne-test-fingerprints";

// The assets of a library as a tree (ListAssets), optionally under the two nodes "All tests"
// and "Unassigned" at the top. Each node shows its path level, kind and state (failed, never
// tested, overdue, due: as varne due tells them, the due window that of the due list), the
// most pressing of its own and those of the assets below it, by a word and an icon; its
// tooltip adds the serial number, the tests, the latest test, the due date and where the state
// comes from. Tests dropped on an asset are offered for assignment to it, on "Unassigned" for
// taking off their assets.
class AssetTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn, KindColumn, StateColumn, ColumnCount };
    enum Role {
        PathRole = Qt::UserRole + 1, // the asset's path; empty for the nodes above the assets
        ScopeKindRole,               // AssetScope::Kind as an int
        StateRole, // the state shown (library::DueState as an int); nothing for none
    };
    enum class Rows { WithScopes, AssetsOnly };

    explicit AssetTreeModel(Rows rows, QObject* parent = nullptr);

    // Shows these assets (in ListAssets' order), and the counts of the top nodes.
    void setAssets(std::vector<library::AssetOverview> assets, qlonglong allTests,
                   qlonglong unassignedTests);
    void clear();
    // The day and the days ahead the states are told for; by default today and the due list's
    // days, as of each setAssets().
    void setDueWindow(const QDate& today, int withinDays);

    // The node of a scope; invalid when there is none (an asset no longer there).
    QModelIndex indexOf(const AssetScope& scope) const;
    AssetScope scopeAt(const QModelIndex& index) const;
    // The asset of a node; nothing for the nodes above the assets.
    const library::AssetOverview* assetAt(const QModelIndex& index) const;
    // The tests of the asset and of every asset below it; the assets below it.
    std::size_t testsBelow(const QModelIndex& index) const;
    std::size_t assetsBelow(const QModelIndex& index) const;
    const std::vector<library::AssetOverview>& overviews() const { return assets_; }
    bool empty() const { return assets_.empty(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // Tests were dropped on a node: to be assigned to its asset (moved from other assets when
    // `move`), or taken off their assets ("Unassigned").
    void testsDropped(const AssetScope& scope, const QStringList& fingerprints, bool move);

private:
    static constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);
    struct Node {
        AssetScope::Kind kind = AssetScope::Kind::Asset;
        std::size_t asset = 0;        // into assets_ (Kind::Asset)
        std::size_t parent = kNoNode; // into nodes_; kNoNode for a top node
        int row = 0;                  // among its parent's children
        std::vector<std::size_t> children;
        std::size_t testsBelow = 0;
        std::size_t assetsBelow = 0;
        std::optional<library::DueState> state; // its own
        std::optional<library::DueState> shown; // the most pressing of its own and below it
        std::size_t shownFrom = kNoNode;        // the node below it that state is of, if any
    };

    void workOutStates();
    QString stateLine(const Node& node) const;

    const Node* nodeAt(const QModelIndex& index) const;
    QModelIndex indexOfNode(std::size_t node, int column = NameColumn) const;
    QString toolTip(const Node& node) const;

    Rows rows_;
    std::vector<library::AssetOverview> assets_;
    std::vector<std::string> keys_; // of assets_' paths
    std::vector<Node> nodes_;
    std::vector<std::size_t> top_;
    qlonglong allTests_ = 0;
    qlonglong unassignedTests_ = 0;
    std::optional<QDate> today_;
    std::optional<int> withinDays_;
};

} // namespace varne::records
