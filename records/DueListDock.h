#pragma once

#include "library/DueDates.h"

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

namespace varne::records {

// The assets due for testing as `varne due` lists them: state, due date, path, latest test with
// its verdict, the date the due date counts from.
class DueListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StateColumn, DueColumn, PathColumn, LatestColumn, CountsFromColumn, ColumnCount };

    explicit DueListModel(QObject* parent = nullptr);
    void setAssets(std::vector<library::DueAsset> assets);
    const library::DueAsset* assetAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<library::DueAsset> assets_;
};

// View > Due List: a dock with the assets that want testing today or within the days chosen
// (remembered); activating one (double-click, Enter) chooses it in the asset tree.
class DueListDock : public QDockWidget {
    Q_OBJECT
public:
    explicit DueListDock(QWidget* parent = nullptr);

    // The list as of `today`.
    void setAssets(std::vector<library::DueAsset> assets, const QDate& today);
    void clear();
    int withinDays() const { return within_.value(); }

    QSpinBox& withinBox() { return within_; }
    QTableView& view() { return view_; }
    DueListModel& model() { return model_; }

signals:
    void withinChanged(int days);
    void assetActivated(const QString& path);

private:
    DueListModel model_{this};
    QWidget content_{this};
    QVBoxLayout layout_{&content_};
    QHBoxLayout row_;
    QLabel withinLabel_{&content_};
    QSpinBox within_{&content_};
    QLabel summary_{&content_};
    QTableView view_{&content_};
};

} // namespace varne::records
