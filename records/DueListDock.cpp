/*
 * Shows the assets due for testing in a dock. DueListModel holds the list as a flat table and
 * answers the view's queries. DueListDock sets up a spin box for the number of days ahead above
 * that table. A changed day count is stored in the settings and emitted as withinChanged, and
 * activating a row emits that asset's path.
 */
#include "records/DueListDock.h"

#include "records/RecordsSettings.h"

#include <QFont>
#include <QHeaderView>

namespace varne::records {

namespace {

// As `varne due --within` takes them.
constexpr int kLongestWithinDays = 36600;

// A missing date shows as a dash, and a present one in ISO form (yyyy-MM-dd).
QString dateText(const std::optional<QDate>& date) {
    return date ? date->toString(Qt::ISODate) : QStringLiteral("-");
}

} // namespace

DueListModel::DueListModel(QObject* parent) : QAbstractTableModel(parent) {}

void DueListModel::setAssets(std::vector<library::DueAsset> assets) {
    // Resetting around the move makes attached views drop their old rows and indexes before the
    // vector changes.
    beginResetModel();
    assets_ = std::move(assets);
    endResetModel();
}

const library::DueAsset* DueListModel::assetAt(int row) const {
    // Negative rows and rows past the end both give nullptr, which data() and the activation
    // handler treat as no asset.
    return row >= 0 && static_cast<std::size_t>(row) < assets_.size()
               ? &assets_[static_cast<std::size_t>(row)]
               : nullptr;
}

int DueListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(assets_.size());
}

int DueListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DueListModel::data(const QModelIndex& index, int role) const {
    const library::DueAsset* due = assetAt(index.row());
    if (due == nullptr) {
        return {};
    }
    // Only the state cell of a failed asset is bold; every other font request falls through and
    // gets nothing.
    if (role == Qt::FontRole && index.column() == StateColumn &&
        due->state == library::DueState::Failed) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    switch (index.column()) {
    case StateColumn:
        // Only the tooltip adds why the asset failed, and only when a failure is recorded; display
        // and accessible text keep the bare state.
        if (role == Qt::ToolTipRole && due->failed) {
            return tr("failed: %1").arg(QString::fromStdString(library::FailureText(*due->failed)));
        }
        // The state text is converted with its explicit length rather than relying on a
        // terminator.
        return QString::fromUtf8(library::DueStateText(due->state).data(),
                                 static_cast<qsizetype>(library::DueStateText(due->state).size()));
    case DueColumn:
        return dateText(due->due);
    case PathColumn:
        return QString::fromStdString(due->path);
    case LatestColumn:
        return QString::fromStdString(library::LatestTestText(due->latestTest));
    case CountsFromColumn:
        return dateText(due->countsFrom);
    default:
        return {};
    }
}

QVariant DueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and roles other than display keep the base class's answers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case StateColumn:
        return tr("State");
    case DueColumn:
        return tr("Due");
    case PathColumn:
        return tr("Asset");
    case LatestColumn:
        return tr("Latest test");
    case CountsFromColumn:
        return tr("Counts from");
    default:
        return {};
    }
}

DueListDock::DueListDock(QWidget* parent) : QDockWidget(tr("Due List"), parent) {
    setObjectName(QStringLiteral("dueList"));
    setAccessibleName(tr("Due list"));
    layout_.setContentsMargins(6, 4, 6, 6);
    withinLabel_.setText(tr("Due &within:"));
    // The ampersand in the label makes Alt+W move focus to the spin box it is buddied with.
    withinLabel_.setBuddy(&within_);
    within_.setRange(0, kLongestWithinDays);
    within_.setSuffix(tr(" days"));
    within_.setAccessibleName(tr("Due within days"));
    // The stored value is set before valueChanged is connected below, so opening the dock neither
    // writes it back nor emits withinChanged.
    within_.setValue(RecordsSettings().dueWithinDays());
    row_.addWidget(&withinLabel_);
    row_.addWidget(&within_);
    row_.addSpacing(8);
    row_.addWidget(&summary_, 1);
    layout_.addLayout(&row_);

    view_.setModel(&model_);
    view_.setAccessibleName(tr("Assets due"));
    view_.setSelectionBehavior(QAbstractItemView::SelectRows);
    view_.setSelectionMode(QAbstractItemView::SingleSelection);
    view_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_.setAlternatingRowColors(true);
    view_.setShowGrid(false);
    view_.setWordWrap(false);
    // Tab leaves the table instead of moving from cell to cell.
    view_.setTabKeyNavigation(false);
    view_.verticalHeader()->hide();
    view_.horizontalHeader()->setStretchLastSection(false);
    // Every column fits its contents except the path, which takes the width left over.
    view_.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_.horizontalHeader()->setSectionResizeMode(DueListModel::PathColumn, QHeaderView::Stretch);
    layout_.addWidget(&view_);
    setWidget(&content_);

    connect(&within_, &QSpinBox::valueChanged, this, [this](int days) {
        RecordsSettings().setDueWithinDays(days);
        emit withinChanged(days);
    });
    connect(&view_, &QTableView::activated, this, [this](const QModelIndex& index) {
        // The row is looked up through assetAt, so a row without an asset emits nothing.
        if (const library::DueAsset* due = model_.assetAt(index.row())) {
            emit assetActivated(QString::fromStdString(due->path));
        }
    });
}

void DueListDock::setAssets(std::vector<library::DueAsset> assets, const QDate& today) {
    // The count is taken before the vector is moved into the model. The summary then reads
    // "Nothing due as of …" for 0, "1 asset as of …" for 1 and "3 assets as of …" for 3.
    const std::size_t count = assets.size();
    model_.setAssets(std::move(assets));
    summary_.setText(count == 0 ? tr("Nothing due as of %1").arg(today.toString(Qt::ISODate))
                     : count == 1
                         ? tr("1 asset as of %1").arg(today.toString(Qt::ISODate))
                         : tr("%1 assets as of %2").arg(count).arg(today.toString(Qt::ISODate)));
}

void DueListDock::clear() {
    // An empty list resets the model, so the table shows no rows and the summary is blank.
    model_.setAssets({});
    summary_.clear();
}

} // namespace varne::records
