/*
 * Turns a ListAssets result into a tree for a QAbstractItemModel. setAssets builds a vector of
 * Node records; each knows its parent, its row among its siblings and its children, and WithScopes
 * adds All tests and Unassigned rows on top. An index carries its node's position in nodes_ as its
 * internal id. Two backward passes, which rely on parents preceding children, total the tests and
 * assets below each node and lift the most pressing due state to its ancestors. setDueWindow
 * reworks the states without a reset. A drop of the tests MIME type on a node becomes a
 * testsDropped signal, and the model itself changes nothing.
 */
#include "records/AssetTreeModel.h"

#include "library/AssetPath.h"
#include "records/AssetKindLabel.h"
#include "records/RecordsSettings.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <QStyle>
#include <unordered_map>

namespace varne::records {

namespace {

// No date gives an empty text.
QString dateText(const std::optional<QDate>& date) {
    return date ? date->toString(Qt::ISODate) : QString();
}

// A path that does not parse gets an empty key, which indexOf refuses to match.
std::string keyOf(const QString& path) {
    std::string ignored;
    const auto parsed = library::AssetPath::parse(path.toStdString(), ignored);
    return parsed ? parsed->key() : std::string();
}

QString stateText(library::DueState state) {
    const std::string_view text = library::DueStateText(state);
    // The view may not end in a terminator, so its size is passed explicitly.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Told apart by their shapes, not by colour alone; the style draws them for its palette.
QIcon stateIcon(library::DueState state) {
    // The icons come from the application's current style, so they follow a change of style.
    QStyle* style = QApplication::style();
    switch (state) {
    case library::DueState::Failed:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case library::DueState::NeverTested:
        return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case library::DueState::Overdue:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case library::DueState::Due:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    // Reached only for a value outside the four listed states, and gives a null icon.
    return {};
}

QString testsText(std::size_t count) {
    // 1 gives "1 test", 3 gives "3 tests".
    return count == 1 ? AssetTreeModel::tr("1 test") : AssetTreeModel::tr("%1 tests").arg(count);
}

} // namespace

AssetTreeModel::AssetTreeModel(Rows rows, QObject* parent)
    : QAbstractItemModel(parent), rows_(rows) {
    // A new model already has its scope rows, if it is meant to show them.
    clear();
}

void AssetTreeModel::clear() {
    setAssets({}, 0, 0);
}

void AssetTreeModel::setAssets(std::vector<library::AssetOverview> assets, qlonglong allTests,
                               qlonglong unassignedTests) {
    // A full reset invalidates every index and the node ids they carry, so views must find nodes
    // again by path, as AssetTree does.
    beginResetModel();
    assets_ = std::move(assets);
    // keys_ runs parallel to assets_: keys_[i] is the key of assets_[i]'s path.
    keys_.clear();
    keys_.reserve(assets_.size());
    for (const library::AssetOverview& o : assets_) {
        keys_.push_back(keyOf(QString::fromStdString(o.asset.path)));
    }
    allTests_ = allTests;
    unassignedTests_ = unassignedTests;
    nodes_.clear();
    top_.clear();
    // Appends the node and lists it under its parent or at the top level, with its row as its
    // place among its siblings. The sibling list is extended before nodes_ grows, because growing
    // nodes_ may move the parent's children and leave siblings dangling.
    const auto addNode = [this](Node node) {
        std::vector<std::size_t>& siblings =
            node.parent == kNoNode ? top_ : nodes_[node.parent].children;
        node.row = static_cast<int>(siblings.size());
        siblings.push_back(nodes_.size());
        nodes_.push_back(std::move(node));
        return nodes_.size() - 1;
    };
    if (rows_ == Rows::WithScopes) {
        // Added first, so with WithScopes they take rows 0 and 1 of the top level.
        addNode({AssetScope::Kind::AllTests, 0, kNoNode, 0, {}, 0, 0, {}, {}, kNoNode});
        addNode({AssetScope::Kind::Unassigned, 0, kNoNode, 0, {}, 0, 0, {}, {}, kNoNode});
    }
    // ListAssets gives each asset before those below it: its parent is already a node.
    std::unordered_map<std::int64_t, std::size_t> nodeOfAsset;
    for (std::size_t i = 0; i < assets_.size(); ++i) {
        const library::Asset& asset = assets_[i].asset;
        std::size_t parentNode = kNoNode;
        // An asset whose parent is not among the nodes made so far becomes a top-level node.
        if (asset.parentId) {
            const auto found = nodeOfAsset.find(*asset.parentId);
            if (found != nodeOfAsset.end()) {
                parentNode = found->second;
            }
        }
        nodeOfAsset.emplace(
            asset.id,
            addNode({AssetScope::Kind::Asset, i, parentNode, 0, {}, 0, 0, {}, {}, kNoNode}));
    }
    // The tests below each asset: the deepest first, each adding its own to its parent's.
    for (std::size_t n = nodes_.size(); n-- > 0;) {
        Node& node = nodes_[n];
        if (node.kind != AssetScope::Kind::Asset) {
            continue;
        }
        // Parents always have lower indexes than their children. Asset A with 2 tests and child B
        // with 3: B is reached first, giving B 3 and A 3 with one asset below, and then A adds its
        // own 2 for a total of 5.
        node.testsBelow += assets_[node.asset].tests;
        if (node.parent != kNoNode) {
            nodes_[node.parent].testsBelow += node.testsBelow;
            nodes_[node.parent].assetsBelow += node.assetsBelow + 1;
        }
    }
    workOutStates();
    endResetModel();
}

// The window is kept, so later setAssets calls work out states with it too.
void AssetTreeModel::setDueWindow(const QDate& today, int withinDays) {
    today_ = today;
    withinDays_ = withinDays;
    workOutStates();
    if (!nodes_.empty()) {
        // A dataChanged range must share one parent, so one signal covers the top level and one
        // more covers the children of each node that has any, across all columns.
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        for (std::size_t n = 0; n < nodes_.size(); ++n) {
            if (!nodes_[n].children.empty()) {
                emit dataChanged(indexOfNode(nodes_[n].children.front()),
                                 indexOfNode(nodes_[n].children.back(), ColumnCount - 1));
            }
        }
    }
}

void AssetTreeModel::workOutStates() {
    // Until setDueWindow is called, each pass reads the current date and the settings' due window
    // afresh.
    const QDate today = today_.value_or(QDate::currentDate());
    const int within = withinDays_.value_or(RecordsSettings().dueWithinDays());
    for (Node& node : nodes_) {
        node.state.reset();
        if (node.kind == AssetScope::Kind::Asset) {
            node.state = library::StateOf(assets_[node.asset], today, within);
        }
        // shownFrom at kNoNode means the state shown is the node's own.
        node.shown = node.state;
        node.shownFrom = kNoNode;
    }
    // The deepest first, each passing the most pressing state of it and below it up; a parent's
    // own state stands where it is as pressing.
    const auto morePressing = [](const std::optional<library::DueState>& a,
                                 const std::optional<library::DueState>& b) {
        // The smaller underlying value counts as more pressing, and any state beats none.
        return a && (!b || static_cast<int>(*a) < static_cast<int>(*b));
    };
    for (std::size_t n = nodes_.size(); n-- > 0;) {
        const Node& node = nodes_[n];
        // An equal state does not replace the parent's, so the parent keeps naming itself.
        if (node.parent == kNoNode || !morePressing(node.shown, nodes_[node.parent].shown)) {
            continue;
        }
        Node& parent = nodes_[node.parent];
        parent.shown = node.shown;
        // Points at the node that owns the state, not at the child passing it up. If grandchild C
        // failed, B takes shownFrom C, and A then takes B's shownFrom, which is also C.
        parent.shownFrom = node.shownFrom == kNoNode ? n : node.shownFrom;
    }
}

const AssetTreeModel::Node* AssetTreeModel::nodeAt(const QModelIndex& index) const {
    // An id beyond nodes_, as from an index made before a reset, gives nullptr.
    if (!index.isValid() || index.internalId() >= nodes_.size()) {
        return nullptr;
    }
    return &nodes_[index.internalId()];
}

QModelIndex AssetTreeModel::indexOfNode(std::size_t node, int column) const {
    return createIndex(nodes_[node].row, column, static_cast<quintptr>(node));
}

// A scope row is matched by kind, so a model without scope rows gives an invalid index. Assets are
// matched by parsed key with a linear scan.
QModelIndex AssetTreeModel::indexOf(const AssetScope& scope) const {
    if (scope.kind != AssetScope::Kind::Asset) {
        for (std::size_t n = 0; n < nodes_.size(); ++n) {
            if (nodes_[n].kind == scope.kind) {
                return indexOfNode(n);
            }
        }
        return {};
    }
    const std::string key = keyOf(scope.path);
    if (key.empty()) {
        return {};
    }
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        if (nodes_[n].kind == AssetScope::Kind::Asset && keys_[nodes_[n].asset] == key) {
            return indexOfNode(n);
        }
    }
    return {};
}

// Scope rows carry an empty path.
AssetScope AssetTreeModel::scopeAt(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    if (node == nullptr) {
        return {};
    }
    if (node->kind != AssetScope::Kind::Asset) {
        return {node->kind, {}};
    }
    return {AssetScope::Kind::Asset, QString::fromStdString(assets_[node->asset].asset.path)};
}

const library::AssetOverview* AssetTreeModel::assetAt(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    return node != nullptr && node->kind == AssetScope::Kind::Asset ? &assets_[node->asset]
                                                                    : nullptr;
}

std::size_t AssetTreeModel::testsBelow(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    return node != nullptr ? node->testsBelow : 0;
}

std::size_t AssetTreeModel::assetsBelow(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    return node != nullptr ? node->assetsBelow : 0;
}

QModelIndex AssetTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= ColumnCount) {
        return {};
    }
    // A valid parent that names no node yields no children.
    const Node* above = nodeAt(parent);
    if (parent.isValid() && above == nullptr) {
        return {};
    }
    const std::vector<std::size_t>& siblings = above != nullptr ? above->children : top_;
    if (static_cast<std::size_t>(row) >= siblings.size()) {
        return {};
    }
    return indexOfNode(siblings[static_cast<std::size_t>(row)], column);
}

QModelIndex AssetTreeModel::parent(const QModelIndex& child) const {
    const Node* node = nodeAt(child);
    if (node == nullptr || node->parent == kNoNode) {
        return {};
    }
    return indexOfNode(node->parent);
}

int AssetTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(top_.size());
    }
    const Node* node = nodeAt(parent);
    // Only the name column has children, as Qt tree views expect.
    return node != nullptr && parent.column() == NameColumn
               ? static_cast<int>(node->children.size())
               : 0;
}

int AssetTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return ColumnCount;
}

QString AssetTreeModel::toolTip(const Node& node) const {
    switch (node.kind) {
    case AssetScope::Kind::AllTests:
        return tr("Every test of the library: %1")
            .arg(testsText(static_cast<std::size_t>(allTests_)));
    case AssetScope::Kind::Unassigned:
        return tr("The tests that belong to no asset: %1\nDrop tests here to take them off "
                  "their assets.")
            .arg(testsText(static_cast<std::size_t>(unassignedTests_)));
    case AssetScope::Kind::Asset:
        break;
    }
    const library::AssetOverview& o = assets_[node.asset];
    QStringList lines{QString::fromStdString(o.asset.path)};
    if (!o.asset.serial.empty()) {
        lines << tr("Serial number: %1").arg(QString::fromStdString(o.asset.serial));
    }
    // An asset with 4 tests and 10 counting its descendants shows "Tests: 4 tests (10 tests with
    // the assets below)".
    lines << (node.testsBelow == o.tests
                  ? tr("Tests: %1").arg(testsText(o.tests))
                  : tr("Tests: %1 (%2 with the assets below)")
                        .arg(testsText(o.tests), testsText(node.testsBelow)));
    lines << tr("Latest test: %1")
                 .arg(o.latestTest ? QString::fromStdString(library::LatestTestText(o.latestTest))
                                   : tr("none"));
    // The due lines appear only for assets with a test interval.
    if (o.asset.intervalMonths && o.countsFrom) {
        lines << tr("Due counts from: %1").arg(dateText(o.countsFrom));
    }
    if (o.asset.intervalMonths) {
        lines << tr("Due: %1").arg(o.due ? dateText(o.due) : tr("never tested"));
    }
    if (node.shown) {
        lines << stateLine(node);
    }
    return lines.join(QLatin1Char('\n'));
}

QString AssetTreeModel::stateLine(const Node& node) const {
    // When the state was passed up, its reason quotes the node that owns it: that node's failure
    // or due date and, below, its path.
    const Node& of = node.shownFrom == kNoNode ? node : nodes_[node.shownFrom];
    const library::AssetOverview& o = assets_[of.asset];
    QString why;
    switch (*node.shown) {
    case library::DueState::Failed:
        // Dereferences o.failed, so a Failed state relies on the asset carrying a failure record.
        why = QString::fromStdString(library::FailureText(*o.failed));
        if (o.failed->since) {
            why += tr(", %1").arg(dateText(o.failed->since));
        }
        break;
    case library::DueState::NeverTested:
        why = tr("no test counts for its due date");
        break;
    case library::DueState::Overdue:
    case library::DueState::Due:
        why = tr("due %1").arg(dateText(o.due));
        break;
    }
    const QString state = stateText(*node.shown);
    return node.shownFrom == kNoNode ? tr("State: %1 (%2)").arg(state, why)
                                     : tr("State: %1, below it: %2 (%3)")
                                           .arg(state, QString::fromStdString(o.asset.path), why);
}

QVariant AssetTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeAt(index);
    if (node == nullptr) {
        return {};
    }
    // The tooltip, path and scope kind are answered for any column.
    if (role == Qt::ToolTipRole) {
        return toolTip(*node);
    }
    if (role == PathRole) {
        return node->kind == AssetScope::Kind::Asset
                   ? QString::fromStdString(assets_[node->asset].asset.path)
                   : QString();
    }
    if (role == ScopeKindRole) {
        return static_cast<int>(node->kind);
    }
    // The state's icon, bold font and raw value are given only in the state column.
    if (index.column() == StateColumn && node->shown) {
        switch (role) {
        case StateRole:
            return static_cast<int>(*node->shown);
        case Qt::DecorationRole:
            return stateIcon(*node->shown);
        case Qt::FontRole:
            if (*node->shown == library::DueState::Failed) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        default:
            break;
        }
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    if (index.column() == KindColumn) {
        return node->kind == AssetScope::Kind::Asset
                   ? AssetKindLabel(assets_[node->asset].asset.kind)
                   : QString();
    }
    if (index.column() == StateColumn) {
        return node->shown ? stateText(*node->shown) : QString();
    }
    switch (node->kind) {
    case AssetScope::Kind::AllTests:
        return tr("All tests");
    case AssetScope::Kind::Unassigned:
        return tr("Unassigned");
    case AssetScope::Kind::Asset:
        break;
    }
    const std::string& path = assets_[node->asset].asset.path;
    const auto slash = path.rfind('/');
    // Shows only the last path segment: "Plant/Bay 3/Relay 1" shows as "Relay 1".
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

QVariant AssetTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return section == NameColumn    ? tr("Asset")
           : section == KindColumn  ? tr("Kind")
           : section == StateColumn ? tr("State")
                                    : QVariant();
}

Qt::ItemFlags AssetTreeModel::flags(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    if (node == nullptr) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // All tests takes no drops; Unassigned and every asset do.
    if (node->kind != AssetScope::Kind::AllTests) {
        flags |= Qt::ItemIsDropEnabled;
    }
    return flags;
}

QStringList AssetTreeModel::mimeTypes() const {
    return {QString::fromLatin1(kTestsMimeType)};
}

Qt::DropActions AssetTreeModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

bool AssetTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                     int /*column*/, const QModelIndex& parent) const {
    // Only on a node itself: between nodes there is nothing to drop on.
    return data != nullptr && data->hasFormat(QString::fromLatin1(kTestsMimeType)) && row < 0 &&
           (action == Qt::CopyAction || action == Qt::MoveAction) &&
           (flags(parent) & Qt::ItemIsDropEnabled);
}

bool AssetTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) {
        return false;
    }
    // The payload is read as Latin-1 with one fingerprint per line, and blank lines are skipped:
    // "a\n\nb\n" gives two.
    const QStringList fingerprints =
        QString::fromLatin1(data->data(QString::fromLatin1(kTestsMimeType)))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (fingerprints.isEmpty()) {
        return false;
    }
    // The move flag tells whether the drop was a move rather than a copy.
    emit testsDropped(scopeAt(parent), fingerprints, action == Qt::MoveAction);
    return true;
}

} // namespace varne::records
