#pragma once

#include "records/AssetTreeModel.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <vector>

namespace varne::records {

// "Assign to...": the asset that the selected tests go to, chosen in the tree of assets (a
// filter box narrows it by path), and whether tests of other assets are moved to it too.
class AssignDialog : public QDialog {
    Q_OBJECT
public:
    AssignDialog(std::vector<library::AssetOverview> assets, std::size_t tests,
                 QWidget* parent = nullptr);

    // Makes the asset of this path the one chosen, when it is there.
    void choose(const QString& path);
    // The path of the asset chosen; empty for none.
    QString chosenPath() const;
    bool moveOthers() const { return move_.isChecked(); }

    QLineEdit& filterEdit() { return filter_; }
    QTreeView& tree() { return tree_; }
    QCheckBox& moveCheck() { return move_; }
    QDialogButtonBox& buttons() { return buttons_; }

private:
    void updateButtons();

    AssetTreeModel model_{AssetTreeModel::Rows::AssetsOnly, this};
    QSortFilterProxyModel filtered_{this};
    QVBoxLayout layout_{this};
    QLabel label_{this};
    QLineEdit filter_{this};
    QTreeView tree_{this};
    QCheckBox move_{this};
    QDialogButtonBox buttons_{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};
};

} // namespace varne::records
