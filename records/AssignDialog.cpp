/*
 * Builds the "Assign to Asset" dialog around an asset tree without the top scope nodes, seen
 * through a proxy that filters on each row's path, ignoring case. Typing in the filter narrows the
 * tree and moves the current row to the asset BestAssignTarget picks. The current row is the only
 * thing chosenPath reads, and updateButtons enables and labels OK from it. The dialog accepts only
 * when a path is chosen, whether by OK, Enter or activating a row; the caller then reads
 * chosenPath and moveOthers.
 */
#include "records/AssignDialog.h"

#include "records/AssignTargetMatch.h"

#include <QHeaderView>
#include <QPushButton>
#include <functional>

namespace varne::records {

AssignDialog::AssignDialog(std::vector<library::AssetOverview> assets, std::size_t tests,
                           QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Assign to Asset"));
    // The counts of the top nodes are zero because an AssetsOnly model shows no such nodes.
    model_.setAssets(std::move(assets), 0, 0);
    filtered_.setSourceModel(&model_);
    filtered_.setFilterRole(AssetTreeModel::PathRole);
    filtered_.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Recursive filtering keeps every parent of a matching asset, so a deep match stays reachable;
    // those parents are among the paths walked below.
    filtered_.setRecursiveFilteringEnabled(true);

    label_.setText(tests == 1 ? tr("Assign the selected test to the &asset:")
                              : tr("Assign the %1 selected tests to the &asset:").arg(tests));
    label_.setBuddy(&filter_);
    layout_.addWidget(&label_);
    filter_.setPlaceholderText(tr("Filter the assets by path"));
    filter_.setClearButtonEnabled(true);
    filter_.setAccessibleName(tr("Filter the assets"));
    layout_.addWidget(&filter_);
    tree_.setModel(&filtered_);
    tree_.setAccessibleName(tr("Assets"));
    tree_.setUniformRowHeights(true);
    tree_.setAllColumnsShowFocus(true);
    tree_.header()->setStretchLastSection(false);
    tree_.header()->setSectionResizeMode(AssetTreeModel::NameColumn, QHeaderView::Stretch);
    tree_.header()->setSectionResizeMode(AssetTreeModel::KindColumn, QHeaderView::ResizeToContents);
    tree_.header()->setSectionResizeMode(AssetTreeModel::StateColumn,
                                         QHeaderView::ResizeToContents);
    tree_.setMinimumSize(tree_.fontMetrics().averageCharWidth() * 56,
                         tree_.fontMetrics().height() * 16);
    // Expanded here and again after each filter change, so each shown asset is visible without
    // opening its branch.
    tree_.expandAll();
    layout_.addWidget(&tree_);
    move_.setText(tr("&Move tests of other assets"));
    move_.setToolTip(tr("Tests that belong to another asset are moved here; otherwise they stay "
                        "where they are and are counted"));
    layout_.addWidget(&move_);
    layout_.addWidget(&buttons_);

    connect(&filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filtered_.setFilterFixedString(text.trimmed());
        tree_.expandAll();
        // The asset meant, not the first row (the top asset above every match): Enter assigns
        // to it.
        QModelIndexList rows;
        QStringList paths;
        // Depth-first, each parent before its children, so rows[i] is the proxy index whose path
        // is paths[i], in the tree's order that BestAssignTarget expects.
        const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& above) {
            for (int row = 0; row < filtered_.rowCount(above); ++row) {
                const QModelIndex index = filtered_.index(row, 0, above);
                rows << index;
                paths << index.data(AssetTreeModel::PathRole).toString();
                walk(index);
            }
        };
        walk({});
        if (const auto best = BestAssignTarget(paths, text)) {
            tree_.setCurrentIndex(rows[*best]);
            tree_.scrollTo(rows[*best]);
        } else if (!tree_.currentIndex().isValid() && filtered_.rowCount() > 0) {
            tree_.setCurrentIndex(filtered_.index(0, 0));
        }
        updateButtons();
    });
    connect(tree_.selectionModel(), &QItemSelectionModel::currentChanged, this,
            &AssignDialog::updateButtons);
    // Activating a row (double-click or Enter on it) accepts only when the current row gives a
    // non-empty path.
    connect(&tree_, &QTreeView::activated, this, [this] {
        if (!chosenPath().isEmpty()) {
            accept();
        }
    });
    connect(&buttons_, &QDialogButtonBox::accepted, this, [this] {
        if (!chosenPath().isEmpty()) {
            accept();
        }
    });
    connect(&buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Being the default lets Enter in the filter box reach the accepted handler, which still
    // refuses when nothing is chosen.
    buttons_.button(QDialogButtonBox::Ok)->setDefault(true); // Enter in the filter assigns
    updateButtons();
}

void AssignDialog::choose(const QString& path) {
    const QModelIndex found =
        filtered_.mapFromSource(model_.indexOf({AssetScope::Kind::Asset, path}));
    if (found.isValid()) {
        tree_.setCurrentIndex(found);
        tree_.scrollTo(found);
    }
}

QString AssignDialog::chosenPath() const {
    const QModelIndex current = tree_.currentIndex();
    return current.isValid() ? current.data(AssetTreeModel::PathRole).toString() : QString();
}

void AssignDialog::updateButtons() {
    const QString path = chosenPath();
    QPushButton* ok = buttons_.button(QDialogButtonBox::Ok);
    ok->setEnabled(!path.isEmpty());
    // The whole path, so that the asset the tests go to is seen before they go.
    ok->setText(path.isEmpty() ? tr("Assign") : tr("Assign to %1").arg(path));
    // The tooltip repeats the text, so a long path that the button cuts off can still be read in
    // full.
    ok->setToolTip(ok->text());
}

} // namespace varne::records
