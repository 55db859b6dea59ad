/*
 * Checks that the download count the library keeps on each test stays equal to the count worked
 * out from its download slots, however those slots are written, and that a library kept without
 * that count gets it from its next writer. SetUp fills a writable library with two overlapping
 * downloads. counts() reads the kept column beside CountedDownloadsSql() for every test, and
 * miscounted() turns each disagreement into a failure. The two orderings must match after every
 * change: mostDownloadedFirst() goes through the library's own paging, plainSort() through raw
 * SQL. Both tests run on SQLite and PostgreSQL.
 */
#include "library/DownloadCounts.h"

#include "LibraryEngines.h"
#include "MadeTests.h"
#include "library/RecordLibrary.h"
#include "library/TestList.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varne::test {
namespace {

using library::RecordLibrary;

// Tests 0 .. 34: 0 .. 19 held by one download, 20 .. 29 by two, 30 .. 34 by one.
class DownloadCountsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The library is held in an optional so a test can close it and open the same file again
        // with another access.
        library_.emplace(location(), RecordLibrary::Access::Write);
        library_->addDownload(madeDownload(1), madeTests(0, 30));
        // The second download starts at test 20, so tests 20 to 29 begin with a count of 2 and
        // every other test with 1.
        library_->addDownload(madeDownload(2), madeTests(20, 15));
    }

    // Picks the engine's own trigger names and statements where SQLite and PostgreSQL differ.
    bool postgres() const { return GetParam() == Engine::PostgreSQL; }

    // A failed ASSERT here only returns from this helper; the calling test goes on, with the
    // failure recorded.
    void sql(const std::string& statement) {
        QSqlQuery query(library_->database());
        ASSERT_TRUE(query.exec(QString::fromStdString(statement)))
            << statement << ": " << query.lastError().text().toStdString();
    }

    // Each test's id with the count the library keeps and the count of its downloads.
    std::map<qlonglong, std::pair<int, int>> counts() {
        // The second column is the kept count and the third the count CountedDownloadsSql() works
        // out for the same row r, so both come from one read of the library.
        QSqlQuery query(library_->database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT r.id, r.download_count, ") +
                               library::CountedDownloadsSql() + QStringLiteral(" FROM records r")))
            << query.lastError().text().toStdString();
        // Keyed by test id, so comparing two maps compares every test's pair at once.
        std::map<qlonglong, std::pair<int, int>> found;
        while (query.next()) {
            found[query.value(0).toLongLong()] = {query.value(1).toInt(), query.value(2).toInt()};
        }
        return found;
    }

    // How many tests keep a count other than their downloads', each told on failure.
    int miscounted() {
        // Each disagreement is already a failure of its own, so a caller checking for 0 also sees
        // which tests were wrong.
        int wrong = 0;
        for (const auto& [id, count] : counts()) {
            if (count.first != count.second) {
                ADD_FAILURE() << "test " << id << " keeps " << count.first << " downloads of "
                              << count.second;
                ++wrong;
            }
        }
        return wrong;
    }

    // The tests' ids, the most downloaded first, each time the window's pages give them.
    std::vector<qlonglong> mostDownloadedFirst() {
        std::vector<qlonglong> ids;
        // Reads pages of 6 until one comes back short: 35 tests give five full pages and then a
        // page of 5. With a multiple of 6, the last page is empty and still ends the loop.
        for (qlonglong offset = 0;; offset += 6) {
            const auto page = library::TestListPage(
                *library_, {}, {library::TestListColumn::Downloads, true}, offset, 6);
            ids.insert(ids.end(), page.begin(), page.end());
            if (page.size() < 6) {
                return ids;
            }
        }
    }

    // The ids of a plain sort by the downloads counted, the most first, then the test order.
    std::vector<qlonglong> plainSort() {
        // NULL tested_at is sorted last by the CASE because SQLite and PostgreSQL place NULLs at
        // opposite ends under DESC. The ties broken by tested_at and then id make the order total,
        // so the paged list must match it exactly.
        QSqlQuery query(library_->database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT r.id FROM records r ORDER BY ") +
                               library::CountedDownloadsSql() +
                               QStringLiteral(" DESC, (CASE WHEN r.tested_at IS NULL THEN 1 ELSE "
                                              "0 END), r.tested_at DESC, r.id DESC")))
            << query.lastError().text().toStdString();
        std::vector<qlonglong> ids;
        while (query.next()) {
            ids.push_back(query.value(0).toLongLong());
        }
        return ids;
    }

    // Empty between a reset and the next emplace, while the file is rewritten from outside the
    // library.
    std::optional<RecordLibrary> library_;
};

// Download slots written as a program that knows nothing of the counts writes them (plain SQL,
// one after another): the library's own triggers keep every test's count that of its downloads.
TEST_P(DownloadCountsTest, EveryWriteOfTheDownloadSlotsKeepsTheCounts) {
    // Sets the baseline: the counts are right before any raw SQL touches the slots.
    ASSERT_EQ(miscounted(), 0);
    // These subqueries are pasted into each statement and evaluated when it runs, so latest names
    // whichever download row is newest at that moment, including one a step has just inserted.
    const std::string latest = "(SELECT MAX(id) FROM downloads)";
    const std::string oldest = "(SELECT MIN(id) FROM records)";
    const std::string newest = "(SELECT MAX(id) FROM records)";
    // changesCounts is false for steps that rewrite slots while every test keeps the same set of
    // downloads.
    struct Step {
        const char* what;
        std::vector<std::string> statements;
        bool changesCounts = true;
    };
    // The steps run in order on one library. Step one holds the smallest-id test in slots 0 and 1
    // of a new download, raising its count by 1, not 2. Removing slot 1 then leaves it still held,
    // so nothing changes: the count is of downloads, not slots. TRUNCATE fires no row-level delete
    // triggers in PostgreSQL, so the last step checks that the counts still fall.
    const std::vector<Step> steps{
        {"a download that holds a test twice and one test once",
         {"INSERT INTO downloads (downloaded_at, local_time, port, handshake, byte_count, sha256, "
          "raw_path) VALUES ('2026-12-09T10:00:00Z', '2026-12-09T11:00:00+01:00', '/dev/ttyUSB1', "
          "7, 5121, 'older-program', NULL)",
          "INSERT INTO download_records (download_id, slot, record_id) VALUES (" + latest +
              ", 0, " + oldest + ")",
          "INSERT INTO download_records (download_id, slot, record_id) VALUES (" + latest +
              ", 1, " + oldest + ")",
          "INSERT INTO download_records (download_id, slot, record_id) VALUES (" + latest +
              ", 2, " + newest + ")"}},
        {"one of the slots of the test held twice removed",
         {"DELETE FROM download_records WHERE download_id = " + latest + " AND slot = 1"},
         false},
        {"a slot moved within its download",
         {"UPDATE download_records SET slot = 29 WHERE download_id = " + latest + " AND slot = 2"},
         false},
        {"a slot given another test",
         {"UPDATE download_records SET record_id = " + oldest +
          " + 1 WHERE download_id = " + latest + " AND slot = 29"}},
        {"a slot moved to a download that holds its test already",
         {"UPDATE download_records SET download_id = (SELECT MIN(id) FROM downloads), slot = 31 "
          "WHERE download_id = " +
          latest + " AND slot = 29"}},
        {"a download's slots removed",
         {"DELETE FROM download_records WHERE download_id = (SELECT MIN(id) FROM downloads)"}},
        {"a download that holds a test twice, written in one statement",
         {"INSERT INTO downloads (downloaded_at, local_time, port, handshake, byte_count, sha256, "
          "raw_path) VALUES ('2026-12-09T12:00:00Z', '2026-12-09T13:00:00+01:00', '/dev/ttyUSB1', "
          "7, 5121, 'older-program', NULL)",
          "INSERT INTO download_records (download_id, slot, record_id) SELECT " + latest +
              ", (CASE WHEN id = " + oldest + " THEN 5 ELSE 6 END), " + newest +
              " FROM records WHERE id IN (" + oldest + ", " + newest + ")"}},
        {"that download's slots given another test in one statement",
         {"UPDATE download_records SET record_id = " + oldest + " WHERE download_id = " + latest}},
        {"that download's slots removed in one statement",
         {"DELETE FROM download_records WHERE download_id = " + latest}},
        {"every slot removed at once",
         {GetParam() == Engine::PostgreSQL ? "TRUNCATE download_records"
                                           : "DELETE FROM download_records"}},
    };
    // Each step is compared with the one before it, not with the start, so changesCounts speaks of
    // that step alone.
    std::map<qlonglong, std::pair<int, int>> before = counts();
    for (const Step& step : steps) {
        for (const std::string& statement : step.statements) {
            sql(statement);
        }
        const auto after = counts();
        // after != before is true when any test's pair differs, which covers both an intended
        // change and one where the kept and worked-out counts part.
        EXPECT_EQ(after != before, step.changesCounts) << step.what;
        EXPECT_EQ(miscounted(), 0) << step.what;
        EXPECT_EQ(mostDownloadedFirst(), plainSort()) << step.what;
        before = after;
    }
    // The program's own downloads, on a library whose tests lost every download.
    library_->addDownload(madeDownload(3), madeTests(10, 10));
    library_->addDownload(madeDownload(4), madeTests(15, 10));
    EXPECT_EQ(miscounted(), 0);
    EXPECT_EQ(mostDownloadedFirst(), plainSort());
}

// A library written before the counts were kept (no column, triggers or indexes) is read as it
// is, its tests counted; its next writer adds the column with every test's count, the triggers
// and the indexes, and the search index still follows every change of a test's texts.
TEST_P(DownloadCountsTest, TheNextWriterCountsTheDownloadsOfALibraryThatKeptNoCounts) {
    // Closes the library so the file can be reopened with Edit access and its schema taken back.
    library_.reset();
    {
        // Edit access lets the raw statements below change the schema through this connection.
        RecordLibrary older(location(), RecordLibrary::Access::Edit);
        QSqlQuery query(older.database());
        // The indexes and triggers go before the column, so the file ends up shaped as one that
        // never kept counts. SQLite and PostgreSQL name their triggers differently and have three
        // and four of them.
        std::vector<std::string> statements{"DROP INDEX records_by_download_order",
                                            "DROP INDEX records_by_download_order_desc"};
        if (postgres()) {
            statements.insert(statements.end(),
                              {"DROP TRIGGER download_records_added ON download_records",
                               "DROP TRIGGER download_records_removed ON download_records",
                               "DROP TRIGGER download_records_changed ON download_records",
                               "DROP TRIGGER download_records_emptied ON download_records"});
        } else {
            statements.insert(statements.end(), {"DROP TRIGGER download_records_counted",
                                                 "DROP TRIGGER download_records_uncounted",
                                                 "DROP TRIGGER download_records_recounted"});
        }
        statements.push_back("ALTER TABLE records DROP COLUMN download_count");
        // Then the older program added a download of tests the library holds.
        statements.push_back("INSERT INTO download_records (download_id, slot, record_id) SELECT "
                             "(SELECT MIN(id) FROM downloads), 30 + id, id FROM records WHERE "
                             "id % 7 = 0 AND id > (SELECT MIN(id) FROM records) + 20");
        for (const std::string& statement : statements) {
            ASSERT_TRUE(query.exec(QString::fromStdString(statement)))
                << statement << ": " << query.lastError().text().toStdString();
        }
    }

    // Read access must leave the schema as it is: no kept count and no index to sort along, yet
    // the list still comes out in plainSort()'s order.
    library_.emplace(location(), RecordLibrary::Access::Read);
    EXPECT_FALSE(library::KeepsDownloadCounts(*library_));
    EXPECT_FALSE(library::SortsAlongIndexes(*library_, {}, library::TestListColumn::Downloads));
    // Saved so the order after the upgrade can be compared with the order counted without the
    // column.
    const std::vector<qlonglong> counted = mostDownloadedFirst();
    EXPECT_EQ(counted, plainSort());

    // Opening for writing adds the column, the triggers and the indexes. miscounted() then shows
    // the column was filled for every test, including those the older program's insert touched.
    library_.emplace(location(), RecordLibrary::Access::Write);
    EXPECT_TRUE(library::KeepsDownloadCounts(*library_));
    EXPECT_TRUE(library::SortsAlongIndexes(*library_, {}, library::TestListColumn::Downloads));
    EXPECT_EQ(miscounted(), 0);
    EXPECT_EQ(mostDownloadedFirst(), counted);
    // A download after the upgrade shows the new triggers keep the counts.
    library_->addDownload(madeDownload(3), madeTests(0, 5));
    EXPECT_EQ(miscounted(), 0);
    EXPECT_EQ(mostDownloadedFirst(), plainSort());

    // Only the SQLite run checks the search index.
    if (!postgres()) {
        // The search index's trigger, made again to follow the texts alone, follows them.
        sql("UPDATE records SET heading_folded = 'renamed' WHERE id = (SELECT MIN(id) FROM "
            "records)");
        // On a SQLite full-text table, inserting 'integrity-check' into the column named after the
        // table checks the index against the rows it indexes, and the statement fails if they
        // disagree. sql() asserts it succeeds.
        sql("INSERT INTO records_search (records_search) VALUES ('integrity-check')");
        QSqlQuery found(library_->database());
        ASSERT_TRUE(found.exec("SELECT COUNT(*) FROM records_search WHERE heading_folded LIKE "
                               "'%renamed%'") &&
                    found.next())
            << found.lastError().text().toStdString();
        // Exactly one row matches because only the smallest-id test was renamed.
        EXPECT_EQ(found.value(0).toInt(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DownloadCountsTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
