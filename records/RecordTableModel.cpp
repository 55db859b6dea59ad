#include "records/RecordTableModel.h"

#include "export/ExportText.h"
#include "export/HistoryLine.h"
#include "library/LibraryContents.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/StoredVerdicts.h"
#include "library/TestList.h"
#include "records/AssetTreeModel.h"
#include "report/model/RecordFingerprint.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QMimeData>
#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace varne::records {

namespace {

QString oneLine(const QString& text, const char* separator) {
    return QString::fromStdString(JoinReportLines(text.toStdString(), separator));
}

// A download's time as the table shows it: its local date and time to the minute.
QString downloadTime(const QString& isoTime) {
    const QDateTime time = QDateTime::fromString(isoTime, Qt::ISODate);
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : isoTime;
}

RecordRow rowOf(library::TestListRow test) {
    RecordRow row;
    row.id = test.id;
    row.fingerprint = std::move(test.fingerprint);
    row.dateText = std::move(test.dateText);
    row.headingText = std::move(test.headingText);
    row.resultText = std::move(test.resultText);
    row.date = oneLine(row.dateText, " ");
    row.test = oneLine(row.headingText, " ");
    row.result = oneLine(row.resultText, " / ");
    row.downloads = test.downloads;
    row.firstDownload = downloadTime(test.firstDownloadLocalTime);
    row.asset = std::move(test.asset);
    row.notes = test.notes;
    row.latestNote = std::move(test.latestNote);
    row.verdict = std::move(test.verdict);
    return row;
}

// Each failed test's checks that failed, as CheckLine writes them.
void AddFailedChecks(library::RecordLibrary& library, std::vector<RecordRow>& rows) {
    for (RecordRow& row : rows) {
        row.failedChecksRead = true;
    }
    const std::string_view failText = assessment::VerdictText(assessment::Verdict::Fail);
    const QString fail =
        QString::fromLatin1(failText.data(), static_cast<qsizetype>(failText.size()));
    std::vector<std::int64_t> failed;
    for (const RecordRow& row : rows) {
        if (row.verdict == fail) {
            failed.push_back(row.id);
        }
    }
    if (failed.empty()) {
        return;
    }
    auto lines = library::FailedCheckLines(library, failed);
    for (RecordRow& row : rows) {
        if (const auto found = lines.find(row.id); found != lines.end()) {
            for (const std::string& line : found->second) {
                row.failedChecks << QString::fromStdString(line);
            }
        }
    }
}

// `rows` rows the filter selects in `order` from the `offset`-th on, with their failed checks.
std::vector<RecordRow> RowsFrom(library::RecordLibrary& library,
                                const library::RecordFilter& filter,
                                const library::TestListOrder& order, qlonglong offset,
                                qlonglong rows) {
    std::vector<RecordRow> read;
    const std::vector<qlonglong> ids = library::TestListPage(library, filter, order, offset, rows);
    for (library::TestListRow& test : library::TestListRows(library, ids)) {
        read.push_back(rowOf(std::move(test)));
    }
    AddFailedChecks(library, read);
    return read;
}

} // namespace

QString HistoryLineOf(const RecordRow& row) {
    ExportedRecord test;
    test.fingerprint = row.fingerprint.toStdString();
    test.record.date = row.dateText.toStdString();
    test.record.heading = row.headingText.toStdString();
    test.record.result = row.resultText.toStdString();
    if (!row.asset.isEmpty()) {
        test.asset = row.asset.toStdString();
    }
    test.assessment.verdict = assessment::ParseVerdict(row.verdict.toStdString())
                                  .value_or(assessment::Verdict::NotAssessed);
    return QString::fromStdString(HistoryLine(test));
}

namespace {

// Record ids counted at once: a count no longer wanted stops within a slice, and the first rows
// of the next filter, read on the same connection, wait for no more than that.
constexpr qlonglong kCountedIdsPerSlice = 50000;

enum ReadSlot { kFirstRowsRead, kCountRead, kFollowingPagesRead };

} // namespace

RecordTableModel::RecordTableModel(QObject* parent) : QAbstractTableModel(parent) {
    // No partial table: rows that cannot all be read are not shown (after the reading that
    // failed, which may be the view's own painting).
    connect(this, &RecordTableModel::readFailed, this, &RecordTableModel::dropRows,
            Qt::QueuedConnection);
}

void RecordTableModel::setLibrary(library::RecordLibrary* library) {
    library_ = library;
    // Reads of another library are dropped, before they are applied.
    reads_.setLocation(library_ != nullptr ? std::optional(library_->location()) : std::nullopt);
    readAgain(RowsMeanwhile::None);
}

void RecordTableModel::setFilter(const library::RecordFilter& filter) {
    filter_ = filter;
    readAgain(RowsMeanwhile::None);
}

void RecordTableModel::reload() {
    readAgain(RowsMeanwhile::Kept);
}

bool RecordTableModel::readsAtOnce(int column) const {
    if (column == TimeColumn || column == IdColumn) {
        return true;
    }
    try {
        return library_ != nullptr &&
               library::SortsAlongIndexes(*library_, filter_, orderOf(column, sortOrder_).column);
    } catch (const library::LibraryError&) {
        return false; // the read off the window's thread tells the failure
    }
}

void RecordTableModel::readAgain(RowsMeanwhile meanwhile) {
    ++sortGeneration_; // a read under way is for an earlier filter or library
    const bool wasSorting = pendingSort_.has_value();
    if (pendingSort_) {
        // The order asked for, read with the rest now.
        sortColumn_ = pendingSort_->first;
        sortOrder_ = pendingSort_->second;
        pendingSort_.reset();
    }
    stopCount(); // a count for an earlier filter is dropped
    counting_ = false;
    readError_.clear();
    recountPending_ = false;
    if (library_ == nullptr || readsAtOnce(sortColumn_)) {
        readNow();
        if (wasSorting) {
            emit sortingChanged(false);
        }
        return;
    }
    // Another column sorts every test the filter selects, which takes a while on many tests:
    // the counts and the first pages are read off the window's thread. The rows of another
    // filter or library are not shown meanwhile; those of this one stay until read again.
    if (meanwhile == RowsMeanwhile::None) {
        beginResetModel();
        pages_.clear();
        recentPages_.clear();
        shown_ = 0;
        endResetModel();
    }
    pendingSort_ = std::make_pair(sortColumn_, sortOrder_);
    recountPending_ = true;
    if (!wasSorting) {
        emit sortingChanged(true);
    }
    readFirstRows(sortColumn_, sortOrder_, Recount::Yes);
}

void RecordTableModel::readNow() {
    beginResetModel();
    pages_.clear();
    recentPages_.clear();
    readCounts();
    endResetModel();
}

void RecordTableModel::readCounts() {
    shown_ = 0;
    total_ = 0;
    counting_ = false;
    stopCount(); // a count for an earlier filter is dropped
    if (library_ == nullptr) {
        return;
    }
    bool everyTest = false;
    try {
        total_ = library::CountTests(*library_);
        everyTest = library::SelectsEveryTest(*library_, filter_);
    } catch (const library::LibraryError& e) {
        readError_ = QString::fromStdString(e.what());
        emit readFailed(readError_);
        return;
    }
    if (everyTest) {
        shown_ = filter_.limit ? std::min<qlonglong>(total_, static_cast<qlonglong>(*filter_.limit))
                               : total_;
        return;
    }
    // The first page says how many there are when it is not full; otherwise the rest are
    // counted while the first rows are already shown.
    shown_ = kPageRows;
    const Page* first = page(0);
    if (first == nullptr) {
        shown_ = 0;
        return;
    }
    if (first->size() < static_cast<std::size_t>(kPageRows)) {
        shown_ = static_cast<qlonglong>(first->size());
        return;
    }
    if (filter_.limit && *filter_.limit <= static_cast<std::size_t>(kPageRows)) {
        shown_ = static_cast<qlonglong>(*filter_.limit);
        return;
    }
    countInBackground();
}

void RecordTableModel::countInBackground() {
    counting_ = true;
    const std::uint64_t asked = ++*countsAsked_;
    reads_.start(kCountRead,
                 [this, asked, latest = countsAsked_,
                  filter = filter_](library::RecordLibrary& library) -> std::function<void()> {
                     try {
                         const qlonglong end = library::LastTestId(library);
                         qlonglong counted = 0;
                         for (qlonglong from = 0; from < end; from += kCountedIdsPerSlice) {
                             if (latest->load() != asked) {
                                 return nullptr; // another filter's count was asked for
                             }
                             counted += library::CountSelectedTests(
                                 library, filter, from, std::min(end, from + kCountedIdsPerSlice));
                         }
                         if (filter.limit) {
                             counted = std::min<qlonglong>(counted,
                                                           static_cast<qlonglong>(*filter.limit));
                         }
                         return [this, asked, counted] {
                             if (countsAsked_->load() == asked) {
                                 takeCount(counted);
                             }
                         };
                     } catch (const library::LibraryError&) {
                         return [this, asked] {
                             if (countsAsked_->load() == asked) {
                                 takeCount(-1);
                             }
                         };
                     }
                 });
}

void RecordTableModel::stopCount() {
    ++*countsAsked_;
    counting_ = false;
}

void RecordTableModel::waitForCount() {
    reads_.waitUntilIdle();
}

void RecordTableModel::takeCount(qlonglong counted) {
    counting_ = false;
    if (counted < 0) {
        readError_ = tr("the tests shown could not be counted");
        emit readFailed(readError_);
    } else if (counted > shown_) {
        beginInsertRows({}, static_cast<int>(shown_),
                        static_cast<int>(std::min<qlonglong>(counted, INT_MAX) - 1));
        shown_ = counted;
        endInsertRows();
    } else if (counted < shown_) {
        // Fewer than the first page held: the library changed meanwhile; read it again.
        reload();
        return;
    }
    emit rowsCounted();
}

library::TestListOrder RecordTableModel::order() const {
    return orderOf(sortColumn_, sortOrder_);
}

library::TestListOrder RecordTableModel::orderOf(int column, Qt::SortOrder order) {
    static constexpr library::TestListColumn kColumns[] = {
        library::TestListColumn::Id,     library::TestListColumn::Time,
        library::TestListColumn::Test,   library::TestListColumn::Asset,
        library::TestListColumn::Notes,  library::TestListColumn::Verdict,
        library::TestListColumn::Result, library::TestListColumn::Downloads,
    };
    static_assert(std::size(kColumns) == ColumnCount);
    return {kColumns[column], order == Qt::DescendingOrder};
}

const RecordTableModel::Page* RecordTableModel::page(int number) const {
    if (const auto found = pages_.find(number); found != pages_.end()) {
        recentPages_.remove(number);
        recentPages_.push_front(number);
        return &found->second;
    }
    if (library_ == nullptr || !readError_.isEmpty()) {
        return nullptr;
    }
    const qlonglong offset = static_cast<qlonglong>(number) * kPageRows;
    const qlonglong rows = counting_ || shown_ - offset >= kPageRows ? kPageRows : shown_ - offset;
    if (rows <= 0) {
        return nullptr;
    }
    // The page's tests first, then their columns.
    Page rowsRead;
    try {
        const std::vector<qlonglong> ids =
            library::TestListPage(*library_, filter_, order(), offset, rows);
        for (library::TestListRow& test : library::TestListRows(*library_, ids)) {
            rowsRead.push_back(rowOf(std::move(test)));
        }
    } catch (const library::LibraryError& e) {
        readError_ = QString::fromStdString(e.what());
        emit readFailed(readError_);
        return nullptr;
    }
    while (pages_.size() >= kKeptPages && !recentPages_.empty()) {
        pages_.erase(recentPages_.back());
        recentPages_.pop_back();
    }
    recentPages_.push_front(number);
    return &(pages_[number] = std::move(rowsRead));
}

bool RecordTableModel::readFailedChecks(Page& rows) const {
    try {
        AddFailedChecks(*library_, rows);
        return true;
    } catch (const library::LibraryError& e) {
        readError_ = QString::fromStdString(e.what());
        emit readFailed(readError_);
        return false;
    }
}

QStringList RecordTableModel::failedChecksAt(int number) const {
    const auto found = pages_.find(number / kPageRows);
    const auto at = static_cast<std::size_t>(number % kPageRows);
    if (found == pages_.end() || at >= found->second.size()) {
        return {};
    }
    RecordRow& row = found->second[at];
    if (!row.failedChecksRead) {
        // A tooltip's worth: the one test's checks, on the window's thread.
        Page one{row};
        if (!readFailedChecks(one)) {
            return {};
        }
        row.failedChecks = one.front().failedChecks;
        row.failedChecksRead = true;
    }
    return row.failedChecks;
}

void RecordTableModel::dropRows() {
    if (readError_.isEmpty()) {
        return; // read again meanwhile
    }
    stopCount();
    if (shown_ == 0) {
        return;
    }
    beginResetModel();
    pages_.clear();
    recentPages_.clear();
    shown_ = 0;
    endResetModel();
}

std::optional<RecordRow> RecordTableModel::rowAt(int row) const {
    if (row < 0 || row >= rowCount()) {
        return std::nullopt;
    }
    const Page* rows = page(row / kPageRows);
    const auto at = static_cast<std::size_t>(row % kPageRows);
    if (rows == nullptr || at >= rows->size()) {
        return std::nullopt;
    }
    return (*rows)[at];
}

int RecordTableModel::rowOfFingerprint(const QString& fingerprint, int within) const {
    const int last = std::min(within, rowCount());
    for (int row = 0; row < last; ++row) {
        const auto found = rowAt(row);
        if (!found) {
            return -1;
        }
        if (found->fingerprint == fingerprint) {
            return row;
        }
    }
    return -1;
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::min<qlonglong>(shown_, INT_MAX));
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::TextAlignmentRole && index.column() == NotesColumn) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    if (index.isValid() && index.column() == VerdictColumn &&
        (role == Qt::FontRole || role == Qt::ForegroundRole || role == Qt::BackgroundRole)) {
        return verdictLook(index.row(), role);
    }
    if (!index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)) {
        return {};
    }
    const auto row = rowAt(index.row());
    if (!row) {
        return {};
    }
    switch (index.column()) {
    case IdColumn:
        return QString::fromStdString(ShortTestId(row->fingerprint.toStdString()));
    case TimeColumn:
        return row->date;
    case TestColumn:
        return row->test;
    case ResultColumn:
        return row->result;
    case AssetColumn:
        return row->asset;
    case VerdictColumn:
        if (role == Qt::ToolTipRole) {
            if (const QStringList checks = failedChecksAt(index.row()); !checks.isEmpty()) {
                return row->verdict + QLatin1Char('\n') + checks.join(QLatin1Char('\n'));
            }
        }
        return row->verdict;
    case NotesColumn:
        if (row->notes == 0) {
            return QString();
        }
        if (role == Qt::ToolTipRole) {
            return (row->notes == 1 ? tr("1 note: %1")
                                    : tr("%1 notes, the latest: %2").arg(row->notes))
                .arg(row->latestNote);
        }
        return QString::number(row->notes);
    case DownloadsColumn:
        if (row->downloads <= 1) {
            return row->firstDownload;
        }
        return QStringLiteral("%1 (first %2)").arg(row->downloads).arg(row->firstDownload);
    default:
        return {};
    }
}

QVariant RecordTableModel::verdictLook(int rowNumber, int role) const {
    const auto row = rowAt(rowNumber);
    if (!row) {
        return {};
    }
    const auto text = [](assessment::Verdict verdict) {
        const std::string_view t = assessment::VerdictText(verdict);
        return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size()));
    };
    const QString fail = text(assessment::Verdict::Fail);
    const QString pass = text(assessment::Verdict::Pass);
    if (row->verdict == fail) {
        // A failed test stands out in any palette: bold white on a strong red.
        switch (role) {
        case Qt::FontRole: {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        case Qt::ForegroundRole:
            return QColor(Qt::white);
        default:
            return QColor(0xb7, 0x1c, 0x1c);
        }
    }
    if (row->verdict != pass && role == Qt::FontRole) {
        // Not assessed: in italics, in the palette's own colours.
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    return {}; // a pass as any other cell
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case IdColumn:
        return tr("ID");
    case TimeColumn:
        return tr("Test time");
    case TestColumn:
        return tr("Test");
    case ResultColumn:
        return tr("Result");
    case AssetColumn:
        return tr("Asset");
    case VerdictColumn:
        return tr("Verdict");
    case NotesColumn:
        return tr("Notes");
    case DownloadsColumn:
        return tr("Downloaded");
    default:
        return {};
    }
}

void RecordTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    if (column == sortColumn_ && order == sortOrder_ && !pendingSort_) {
        return;
    }
    ++sortGeneration_;
    // An order read along indexes shows at once; one that sorts the tests the filter selects
    // (another filter, the downloads, a library without those indexes) takes a while on many
    // tests: its first pages are read off the window's thread, and the rows shown stay until
    // they are in.
    if (library_ == nullptr || readsAtOnce(column) || !readError_.isEmpty()) {
        const bool wasSorting = pendingSort_.has_value();
        pendingSort_.reset();
        if (recountPending_) {
            // A filter's rows were being read: they are read now, in this order.
            recountPending_ = false;
            sortColumn_ = column;
            sortOrder_ = order;
            readNow();
        } else {
            applySort(column, order, {});
        }
        if (wasSorting) {
            emit sortingChanged(false);
        }
        return;
    }
    const bool wasSorting = pendingSort_.has_value();
    pendingSort_ = std::make_pair(column, order);
    if (!wasSorting) {
        emit sortingChanged(true);
    }
    // A filter's rows being read are read in this order, counted as they would have been.
    readFirstRows(column, order, recountPending_ ? Recount::Yes : Recount::No);
}

void RecordTableModel::readFirstRows(int column, Qt::SortOrder order, Recount recount) {
    const std::uint64_t generation = sortGeneration_;
    reads_.start(kFirstRowsRead,
                 [this, generation, filter = filter_, newOrder = orderOf(column, order), column,
                  order, recount](library::RecordLibrary& library) -> std::function<void()> {
                     try {
                         FirstRead read;
                         if (recount == Recount::Yes) {
                             read.total = library::CountTests(library);
                             read.everyTest = library::SelectsEveryTest(library, filter);
                         }
                         read.rows = RowsFrom(library, filter, newOrder, 0, kPageRows);
                         return [this, generation, column, order, recount,
                                 read = std::move(read)]() mutable {
                             if (generation == sortGeneration_) {
                                 pendingSort_.reset();
                                 recountPending_ = false;
                                 if (read.rows.size() == std::size_t{kPageRows}) {
                                     // Read before the rest is counted.
                                     readFollowingPages(orderOf(column, order));
                                 }
                                 if (recount == Recount::Yes) {
                                     applyFirstRead(column, order, std::move(read));
                                 } else {
                                     applySort(column, order, std::move(read.rows));
                                 }
                                 emit sortingChanged(false);
                             }
                         };
                     } catch (const library::LibraryError&) {
                         // Read again on the window's thread, which tells the failure as every
                         // read does.
                         return [this, generation, column, order] {
                             if (generation == sortGeneration_) {
                                 pendingSort_.reset();
                                 recountPending_ = false;
                                 sortColumn_ = column;
                                 sortOrder_ = order;
                                 readNow();
                                 emit sortingChanged(false);
                             }
                         };
                     }
                 });
}

// The pages just below the first, read off the window's thread too: scrolling down a little
// needs no sort on the window's thread. A page the view asked for meanwhile has been read.
void RecordTableModel::readFollowingPages(const library::TestListOrder& order) {
    const std::uint64_t generation = sortGeneration_;
    reads_.start(kFollowingPagesRead,
                 [this, generation, filter = filter_,
                  order](library::RecordLibrary& library) -> std::function<void()> {
                     try {
                         auto rows = RowsFrom(library, filter, order, kPageRows,
                                              qlonglong{kPageRows} * (kSortedPages - 1));
                         return [this, generation, rows = std::move(rows)]() mutable {
                             if (generation == sortGeneration_) {
                                 keepFollowingPages(std::move(rows));
                             }
                         };
                     } catch (const library::LibraryError&) {
                         return {}; // read when shown, as any page, which tells the failure
                     }
                 });
}

void RecordTableModel::keepFollowingPages(std::vector<RecordRow> rows) {
    const auto count = static_cast<qlonglong>(rows.size());
    for (qlonglong start = 0; start < count && pages_.size() < kKeptPages; start += kPageRows) {
        const int number = 1 + static_cast<int>(start / kPageRows);
        if (pages_.contains(number)) {
            continue;
        }
        const qlonglong end = std::min<qlonglong>(start + kPageRows, count);
        pages_[number] = Page(std::make_move_iterator(rows.begin() + start),
                              std::make_move_iterator(rows.begin() + end));
        recentPages_.push_back(number);
    }
}

void RecordTableModel::applyFirstRead(int column, Qt::SortOrder order, FirstRead read) {
    const auto rows = static_cast<qlonglong>(read.rows.size());
    total_ = read.total;
    bool countTheRest = false;
    if (read.everyTest) {
        shown_ = filter_.limit ? std::min<qlonglong>(total_, static_cast<qlonglong>(*filter_.limit))
                               : total_;
    } else {
        // Fewer rows than asked for are all there are (the limit, if any, included); otherwise
        // the rest are counted while the first rows are shown.
        shown_ = rows;
        countTheRest = rows >= qlonglong{kPageRows} &&
                       !(filter_.limit && static_cast<qlonglong>(*filter_.limit) <= rows);
    }
    applySort(column, order, std::move(read.rows));
    if (countTheRest) {
        countInBackground();
    }
}

void RecordTableModel::applySort(int column, Qt::SortOrder order, std::vector<RecordRow> first) {
    sortColumn_ = column;
    sortOrder_ = order;
    beginResetModel();
    pages_.clear();
    recentPages_.clear();
    // The first pages as read in the new order; the last is short only at the tests' end.
    const auto rows = static_cast<qlonglong>(first.size());
    for (qlonglong start = 0; start < rows; start += kPageRows) {
        const qlonglong end = std::min<qlonglong>(start + kPageRows, rows);
        const int number = static_cast<int>(start / kPageRows);
        pages_[number] = Page(std::make_move_iterator(first.begin() + start),
                              std::make_move_iterator(first.begin() + end));
        recentPages_.push_back(number);
    }
    endResetModel();
}

bool RecordTableModel::sorting() const {
    return pendingSort_.has_value();
}

void RecordTableModel::waitForSort() {
    reads_.waitUntilIdle();
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                           : Qt::NoItemFlags;
}

QStringList RecordTableModel::mimeTypes() const {
    return {QString::fromLatin1(kTestsMimeType)};
}

QMimeData* RecordTableModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(indexes.size()));
    for (const QModelIndex& index : indexes) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList fingerprints;
    QStringList lines;
    for (const int number : rows) {
        if (const auto row = rowAt(number)) {
            fingerprints << row->fingerprint;
            lines << HistoryLineOf(*row);
        }
    }
    if (fingerprints.isEmpty()) {
        return nullptr;
    }
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(kTestsMimeType),
                  fingerprints.join(QLatin1Char('\n')).toLatin1());
    data->setText(lines.join(QLatin1Char('\n')));
    return data.release(); // the drag takes it
}

Qt::DropActions RecordTableModel::supportedDragActions() const {
    // Moved onto an asset (Shift) takes tests from other assets too; the rows stay.
    return Qt::CopyAction | Qt::MoveAction;
}

} // namespace varne::records
