#pragma once

#include "library/RecordSelection.h"
#include "library/TestList.h"
#include "records/BackgroundRead.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// One row of the table as the window shows it.
struct RecordRow {
    qlonglong id = 0;
    QString fingerprint;
    QString date;   // the date text as the report prints it
    QString test;   // the heading's lines on one line
    QString result; // the result's lines joined by " / "
    int downloads = 0;
    QString firstDownload; // the local time of the earliest download that held it
    QString verdict;       // "pass", "fail" or "not assessed", as history prints it
    // Of a failed test, its checks that failed as CheckLine writes them; read when first wanted
    // (failedChecksRead), not with the row.
    QStringList failedChecks;
    bool failedChecksRead = false;
    QString asset; // the path of the asset it belongs to; empty for none
    int notes = 0;
    QString latestNote; // the text of the newest note; empty for none
    // The report's own texts, lines as they are.
    QString dateText;
    QString headingText;
    QString resultText;
};

// The row as `varne history` prints its test.
QString HistoryLineOf(const RecordRow& row);

// The tests of a library that a filter selects, in pages read when the view first shows one of
// their rows: a library of any size opens at once, and only the pages near what the view shows
// stay in memory. Newest test first; every column sorts.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        IdColumn,
        TimeColumn,
        TestColumn,
        AssetColumn,
        NotesColumn,
        VerdictColumn,
        ResultColumn,
        DownloadsColumn,
        ColumnCount
    };
    // Rows per page read at once, and pages kept.
    static constexpr int kPageRows = 200;
    static constexpr std::size_t kKeptPages = 24;
    // Pages read off the window's thread for a column that is not the time or the ID: the first
    // shows as soon as it is read, the others follow.
    static constexpr int kSortedPages = 5;

    explicit RecordTableModel(QObject* parent = nullptr);

    // The library read (not owned; null: none) and the filter; the rows are read again. In the
    // time or the ID order at once; in another column's order off the window's thread
    // (sorting() meanwhile, no rows shown until they are in).
    void setLibrary(library::RecordLibrary* library);
    void setFilter(const library::RecordFilter& filter);
    const library::RecordFilter& filter() const { return filter_; }
    // Reads the counts again and forgets the pages: tests added since show. As setFilter(),
    // except that the rows shown stay until the new ones are in.
    void reload();

    // The tests the filter selects, and all tests of the library. While counting() the tests
    // selected are still being counted (in the background, on a connection of their own):
    // shownCount() is then the rows read so far, and rowsCounted() follows.
    qlonglong shownCount() const { return shown_; }
    bool counting() const { return counting_; }
    // Lets the window's events run until a count under way is in (for tests and benchmarks).
    void waitForCount();
    qlonglong totalCount() const { return total_; }
    // Why the library could not be read, after the last reading; empty when it could.
    const QString& readError() const { return readError_; }

    // The row's test; nothing when the row is out of range or cannot be read.
    std::optional<RecordRow> rowAt(int row) const;
    // The row of a test among the first `within` rows; -1 when it is not there.
    int rowOfFingerprint(const QString& fingerprint, int within) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // By the time or the ID at once; by another column once its first pages have been read off
    // the window's thread (sorting() meanwhile, the rows shown until then stay).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The first rows of a sort, filter or reload are being read off the window's thread.
    bool sorting() const;
    // Lets the window's events run until the rows being read show (for tests and benchmarks).
    void waitForSort();
    // The rows' order (the column sorted, then the test order): the order an export of the rows
    // keeps.
    library::TestListOrder order() const;
    // Rows are dragged as their tests' fingerprints (kTestsMimeType), and as the lines history
    // prints for them.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    // The library failed while the model read it; readError() tells why.
    void readFailed(const QString& reason) const;
    // The tests selected have been counted: shownCount() is their number.
    void rowsCounted();
    // A sort, filter or reload began reading its first rows off the window's thread (true),
    // or shows them (false).
    void sortingChanged(bool sorting);

private:
    using Page = std::vector<RecordRow>;
    const Page* page(int number) const;
    // The failed checks of the page's failed tests; false when the library fails to give them
    // (readError() tells why).
    bool readFailedChecks(Page& rows) const;
    // The failed checks of the row's test, read the first time they are wanted.
    QStringList failedChecksAt(int row) const;
    // Shows no rows, after a failed reading, until the next reload().
    void dropRows();
    QVariant verdictLook(int row, int role) const;
    // Reads the counts and the first page on the window's thread.
    void readNow();
    void readCounts();
    void countInBackground();
    void stopCount();
    void takeCount(qlonglong counted);
    static library::TestListOrder orderOf(int column, Qt::SortOrder order);
    // Whether the rows in this column's order are read along indexes, at once, for the filter.
    bool readsAtOnce(int column) const;
    // What the rows are while a read in another column's order is under way.
    enum class RowsMeanwhile { None, Kept };
    void readAgain(RowsMeanwhile meanwhile);
    // Whether a read off the window's thread counts the tests again (a new filter, library or
    // reload) or only sorts them.
    enum class Recount { No, Yes };
    struct FirstRead {
        std::vector<RecordRow> rows;
        qlonglong total = 0;
        bool everyTest = false;
    };
    void readFirstRows(int column, Qt::SortOrder order, Recount recount);
    void applyFirstRead(int column, Qt::SortOrder order, FirstRead read);
    void readFollowingPages(const library::TestListOrder& order);
    void keepFollowingPages(std::vector<RecordRow> rows);
    void applySort(int column, Qt::SortOrder order, std::vector<RecordRow> first);

    library::RecordLibrary* library_ = nullptr;
    library::RecordFilter filter_;
    int sortColumn_ = TimeColumn;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
    qlonglong shown_ = 0;
    qlonglong total_ = 0;
    bool counting_ = false;
    // The counts asked for (one more for each, and for each dropped): a count still running for
    // an earlier one stops, and its late result is dropped.
    std::shared_ptr<std::atomic<std::uint64_t>> countsAsked_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    mutable QString readError_;
    mutable std::unordered_map<int, Page> pages_;
    mutable std::list<int> recentPages_; // most recently used first
    // The order being read, and the reads of orders, filters and reloads (one more for each
    // asked for: a late read of an earlier one is dropped).
    std::optional<std::pair<int, Qt::SortOrder>> pendingSort_;
    bool recountPending_ = false; // the read under way is of a new filter, library or reload
    std::uint64_t sortGeneration_ = 0;
    // The first rows and the counts, read one at a time on a connection of their own: readers
    // of a library in WAL mode share a few marks, and a window with many at once would keep
    // other programs waiting.
    BackgroundRead reads_{this};
};

} // namespace varne::records
