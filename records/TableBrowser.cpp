#include "records/TableBrowser.h"

#include "library/LibraryContents.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "records/AssetTree.h"
#include "records/KeptSelection.h"
#include "records/LibrarySession.h"
#include "records/MessageBar.h"
#include "records/RecordDetailPane.h"
#include "records/RecordDetails.h"
#include "records/RecordFilterBar.h"
#include "records/RecordTableModel.h"
#include "records/StatusCounts.h"
#include "records/WindowWording.h"

#include <QTableView>
#include <utility>

namespace varne::records {

namespace {

// Rows searched for the test that was current when the rows are read again.
constexpr int kRowsSearchedAfterReload = 1000;

} // namespace

TableBrowser::TableBrowser(const Parts& parts, QObject* parent) : QObject(parent), parts_(parts) {
    connect(&parts_.model, &RecordTableModel::readFailed, this, &TableBrowser::tellReadFailure);
    connect(&parts_.model, &RecordTableModel::rowsCounted, &parts_.status, &StatusCounts::update);
    connect(&parts_.model, &RecordTableModel::sortingChanged, &parts_.status,
            &StatusCounts::update);
    connect(&parts_.model, &RecordTableModel::sortingChanged, this, [this](bool sorting) {
        if (!sorting && afterRowsShown_) {
            std::exchange(afterRowsShown_, nullptr)();
        }
    });
    connect(&parts_.filterBar, &RecordFilterBar::filterChanged, this, &TableBrowser::applyFilter);
    connect(parts_.table.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TableBrowser::showCurrent);
    connect(&parts_.model, &QAbstractItemModel::modelReset, this, &TableBrowser::showCurrent);
    connect(&parts_.model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (keepOnReset_) {
            kept_.emplace(parts_.table, parts_.model);
        }
    });
}

void TableBrowser::show(library::RecordLibrary* library) {
    parts_.model.setFilter(parts_.filterBar.filter());
    parts_.model.setLibrary(library);
    whenRowsShown([this] { selectFirstRow(); });
    parts_.status.update();
    // The kinds come after the first rows are shown.
    QMetaObject::invokeMethod(this, &TableBrowser::updateKinds, Qt::QueuedConnection);
}

void TableBrowser::applyFilter() {
    if (parts_.tree.chosen() != parts_.filterBar.scope()) { // the filters cleared: the tree follows
        parts_.tree.choose(parts_.filterBar.scope());
    }
    parts_.model.setFilter(parts_.filterBar.filter());
    whenRowsShown([this] { selectFirstRow(); });
    parts_.status.update();
}

void TableBrowser::whenRowsShown(std::function<void()> then) {
    if (parts_.model.sorting()) {
        afterRowsShown_ = std::move(then); // what was to follow the rows replaced is moot
    } else {
        afterRowsShown_ = nullptr;
        then();
    }
}

void TableBrowser::selectFirstRow() {
    if (parts_.model.rowCount() > 0) {
        parts_.table.selectionModel()->setCurrentIndex(parts_.model.index(0, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }
}

void TableBrowser::reload() {
    if (parts_.model.sorting() && afterRowsShown_) {
        // Rows still being read, with what is to follow them (the first row, or a download's
        // tests, made current): read again, the same follows.
        parts_.model.reload();
        whenRowsShown(std::exchange(afterRowsShown_, nullptr));
    } else {
        // The selection is kept as it is when the rows are replaced: read off the window's
        // thread, the rows stay meanwhile, and what the user selects among them counts.
        keepOnReset_ = true;
        kept_.reset();
        parts_.model.reload();
        whenRowsShown([this] {
            keepOnReset_ = false;
            if (kept_) {
                std::exchange(kept_, std::nullopt)
                    ->restore(parts_.table, parts_.model, kRowsSearchedAfterReload);
            }
        });
    }
    updateKinds();
    parts_.status.update();
}

void TableBrowser::showCurrent() {
    const QModelIndex current = parts_.table.currentIndex();
    const auto row = current.isValid() ? parts_.model.rowAt(current.row()) : std::nullopt;
    library::RecordLibrary* library = parts_.session.library();
    if (!row || library == nullptr) {
        parts_.detail.showRecord(std::nullopt);
        return;
    }
    try {
        parts_.detail.showRecord(ReadRecordDetails(*library, row->fingerprint));
    } catch (const library::LibraryError& e) {
        parts_.detail.showRecord(std::nullopt);
        tellReadFailure(QString::fromStdString(e.what()));
    }
}

void TableBrowser::updateKinds() {
    QStringList kinds;
    if (library::RecordLibrary* library = parts_.session.library()) {
        try {
            kinds = library::KindsPresent(*library);
        } catch (const library::LibraryError& e) {
            tellReadFailure(QString::fromStdString(e.what()));
        }
    }
    parts_.filterBar.setKinds(kinds);
}

void TableBrowser::tellReadFailure(const QString& reason) {
    parts_.messages.showMessage(MessageBar::Kind::Error, ReadFailureInWindowWords(reason));
}

} // namespace varne::records
