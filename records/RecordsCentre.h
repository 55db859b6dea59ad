#pragma once

#include "records/AssetTree.h"
#include "records/MessageBar.h"
#include "records/MiddleElidingDelegate.h"
#include "records/RecordDetailPane.h"
#include "records/RecordFilterBar.h"

#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

namespace varne::records {

class RecordTableModel;

// The records window's centre: the filters over the message line over the asset tree, the table
// of tests and the pane with the current test in full, side by side. The table shows `model`
// with its columns sized for their texts, the result beside its test.
class RecordsCentre : public QWidget {
    Q_OBJECT
public:
    RecordsCentre(RecordTableModel& model, QWidget* parent = nullptr);

    RecordFilterBar& filterBar() { return filterBar_; }
    MessageBar& messages() { return messages_; }
    QSplitter& splitter() { return splitter_; }
    AssetTree& tree() { return tree_; }
    QTableView& table() { return table_; }
    RecordDetailPane& detail() { return detail_; }

private:
    void setUpTable(RecordTableModel& model);

    // Each part after the part it lies in.
    QVBoxLayout layout_{this};
    RecordFilterBar filterBar_{this};
    QWidget messageRow_{this};
    QVBoxLayout messageLayout_{&messageRow_};
    MessageBar messages_{&messageRow_};
    QSplitter splitter_{Qt::Horizontal, this};
    AssetTree tree_{&splitter_};
    QTableView table_{&splitter_};
    MiddleElidingDelegate assetPaths_{&table_};
    RecordDetailPane detail_{&splitter_};
};

} // namespace varne::records
