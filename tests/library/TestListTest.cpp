#include "library/TestList.h"

#include "LibraryEngines.h"
#include "MadeTests.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/Assignments.h"
#include "library/FilterText.h"
#include "library/LibraryContents.h"
#include "library/Notes.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace varne::test {
namespace {

using library::RecordFilter;
using library::RecordLibrary;
using library::TestListColumn;
using library::TestListOrder;

library::AssetPath pathOf(const std::string& text) {
    std::string error;
    return *library::AssetPath::parse(text, error);
}

// Tests 0 .. 34: 20 .. 29 held by two downloads, the newest five (34 .. 30) on an asset, two
// notes on test 27.
class TestListTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        library_.emplace(location(), RecordLibrary::Access::Write);
    }

    void fill() {
        library_->addDownload(madeDownload(1), madeTests(0, 30));
        library_->addDownload(madeDownload(2), madeTests(20, 15));
        library::AddAsset(*library_, pathOf("Plant/CT 1"), {});
        keys_ = library::SelectTestKeys(*library_, {}); // newest first: test 34 .. test 0
        ASSERT_EQ(keys_.size(), 35u);
        library::AssignTests(*library_, pathOf("Plant/CT 1"), std::span(keys_).first(5), false,
                             "tester");
        library::AddNote(*library_, keys_[7], "tester", "first");
        library::AddNote(*library_, keys_[7], "tester", "second");
    }

    // Ties in every column: headings and results alike (the results but for their case), some
    // tests undated, assets whose paths order otherwise than they were made, tests of no asset
    // (the newest among them), notes, verdicts (one stored for an asset its test is not on),
    // tests held by one to four downloads (0 .. 4 by one, 5 .. 19 and 30 .. 34 by two, 20 .. 24
    // by three, 25 .. 29 by four).
    void fillWithTies() {
        const auto tied = [](int first, int count) {
            auto tests = madeTests(first, count);
            for (int i = 0; i < count; ++i) {
                const int n = first + i;
                TestRecord& test = tests[static_cast<std::size_t>(i)];
                if (n % 5 == 0) {
                    test.testedAt.reset();
                }
                if (n % 3 == 0) {
                    test.heading = test.kind;
                }
                if (n % 4 == 0) {
                    test.result = "PICK UP: 1.5 A\nAngle: 30 \xC2\xB0";
                } else if (n % 7 == 0) {
                    test.result = "Pick up: 2 A";
                }
            }
            return tests;
        };
        library_->addDownload(madeDownload(1), tied(0, 30));
        library_->addDownload(madeDownload(2), tied(20, 15));
        library_->addDownload(madeDownload(3), tied(5, 25));
        library_->addDownload(madeDownload(4), tied(25, 10));
        for (const char* path : {"Plant/CT 2", "Plant/CT 1", "Annex/Relay"}) {
            library::AddAsset(*library_, pathOf(path), {});
        }
        keys_ = library::SelectTestKeys(*library_, {});
        ASSERT_EQ(keys_.size(), 35u);
        const std::span keys(keys_);
        library::AssignTests(*library_, pathOf("Plant/CT 1"), keys.subspan(8, 5), false, "tester");
        library::AssignTests(*library_, pathOf("Annex/Relay"), keys.subspan(13, 6), false,
                             "tester");
        library::AssignTests(*library_, pathOf("Plant/CT 2"), keys.subspan(19, 3), false, "tester");
        library::AssignTests(*library_, pathOf("Plant/CT 2"), keys.last(3), false, "tester");
        library::AddNote(*library_, keys_[9], "tester", "first");
        library::AddNote(*library_, keys_[9], "tester", "second");
        library::AddNote(*library_, keys_[2], "tester", "one");
        library::AddNote(*library_, keys_[30], "tester", "undated");
        library::AddNote(*library_, keys_[14], "tester", "one more");
        // Assigned, the tests were assessed (on no expectations): some now pass, some fail.
        sql("UPDATE verdicts SET verdict = CASE WHEN record_id % 3 = 0 THEN 'fail' WHEN record_id "
            "% 3 = 1 THEN 'pass' ELSE 'not assessed' END");
        sql("INSERT INTO verdicts (record_id, asset_id, verdict, assessed_at) SELECT " +
            std::to_string(keys_[1].recordId) +
            ", MIN(a.id), 'fail', '2026-12-02T00:00:00Z' FROM assets a");
    }

    void sql(const std::string& statement) {
        QSqlQuery query(library_->database());
        ASSERT_TRUE(query.exec(QString::fromStdString(statement)))
            << statement << ": " << query.lastError().text().toStdString();
    }

    // The ids of every test in a plain ORDER BY of `value` (over `records r`), then the test
    // order.
    std::vector<qlonglong> sortedBy(const std::string& value, bool descending) {
        QSqlQuery query(library_->database());
        const std::string statement =
            "SELECT r.id FROM records r ORDER BY " + value + (descending ? " DESC" : " ASC") +
            ", (CASE WHEN r.tested_at IS NULL THEN 1 ELSE 0 END), r.tested_at DESC, r.id DESC";
        EXPECT_TRUE(query.exec(QString::fromStdString(statement)))
            << statement << ": " << query.lastError().text().toStdString();
        std::vector<qlonglong> ids;
        while (query.next()) {
            ids.push_back(query.value(0).toLongLong());
        }
        return ids;
    }

    // The list read a page of `rows` at a time, as the records window reads it.
    std::vector<std::string> paged(const RecordFilter& filter, const TestListOrder& order,
                                   qlonglong rows) {
        std::vector<std::string> fingerprints;
        for (qlonglong offset = 0;; offset += rows) {
            const auto ids = library::TestListPage(*library_, filter, order, offset, rows);
            for (const auto& row : library::TestListRows(*library_, ids)) {
                fingerprints.push_back(row.fingerprint.toStdString());
            }
            if (ids.size() < static_cast<std::size_t>(rows)) {
                return fingerprints;
            }
        }
    }

    // The tests `varne history` lists for the filter, in its order.
    std::vector<std::string> history(const RecordFilter& filter) {
        std::vector<std::string> fingerprints;
        for (const auto& test :
             library::SelectRecords(*library_, filter, library::RecordDetail::Summary)) {
            fingerprints.push_back(test.fingerprint);
        }
        return fingerprints;
    }

    std::optional<RecordLibrary> library_;
    std::vector<library::TestKey> keys_;
};

std::vector<RecordFilter> filters() {
    RecordFilter kind;
    kind.kind = "overcurrent";
    RecordFilter limited;
    limited.limit = 12;
    RecordFilter asset;
    asset.asset = "Plant";
    RecordFilter unassigned;
    unassigned.unassigned = true;
    RecordFilter limitedKind = kind;
    limitedKind.limit = 4;
    return {{}, kind, limited, asset, unassigned, limitedKind};
}

constexpr TestListColumn kColumns[] = {
    TestListColumn::Id,     TestListColumn::Time,      TestListColumn::Test,
    TestListColumn::Asset,  TestListColumn::Notes,     TestListColumn::Verdict,
    TestListColumn::Result, TestListColumn::Downloads,
};

// Page by page, the list is the whole list in its order; it holds the tests history lists,
// in history's order when sorted by time (newest first), in the reverse order oldest first.
TEST_P(TestListTest, PagesMakeTheWholeListOfTheTestsHistoryLists) {
    fill();
    for (const RecordFilter& filter : filters()) {
        const std::vector<std::string> listed = history(filter);
        ASSERT_FALSE(listed.empty());
        for (const TestListColumn column : kColumns) {
            for (const bool descending : {true, false}) {
                const TestListOrder order{column, descending};
                const auto whole = library::TestListFingerprints(*library_, filter, order);
                const std::string what = library::FilterWords(filter) + " column " +
                                         std::to_string(static_cast<int>(column)) +
                                         (descending ? " desc" : " asc");
                EXPECT_EQ(paged(filter, order, 7), whole) << what;
                auto sorted = whole;
                auto expected = listed;
                std::sort(sorted.begin(), sorted.end());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(sorted, expected) << what;
                if (column == TestListColumn::Time) {
                    auto inOrder = listed;
                    if (!descending) {
                        std::reverse(inOrder.begin(), inOrder.end());
                    }
                    EXPECT_EQ(whole, inOrder) << what;
                }
                if (column == TestListColumn::Id) {
                    EXPECT_TRUE(descending ? std::is_sorted(whole.rbegin(), whole.rend())
                                           : std::is_sorted(whole.begin(), whole.end()))
                        << what;
                }
            }
        }
    }
}

// Every order's pages, the first ones, one that spans two kinds of tests and the last, hold
// the tests of a plain sort by the column's value with the test order after it; by downloads
// too in a library that keeps no count of them (one an earlier program wrote, read as it is).
TEST_P(TestListTest, PagesAreThoseOfAPlainSortByTheColumn) {
    fillWithTies();
    struct Case {
        TestListColumn column;
        std::string value; // as the window shows it, over `records r`
    };
    const Case cases[] = {
        {TestListColumn::Test, "r.heading_folded"},
        {TestListColumn::Result, "lower(r.result)"},
        {TestListColumn::Asset, "COALESCE((SELECT a.path_folded FROM assignments s JOIN assets a "
                                "ON a.id = s.asset_id WHERE s.record_id = r.id), '')"},
        {TestListColumn::Verdict,
         "COALESCE((SELECT v.verdict FROM verdicts v JOIN assignments s ON s.record_id = "
         "v.record_id AND s.asset_id = v.asset_id WHERE v.record_id = r.id), 'not assessed')"},
        {TestListColumn::Notes, "(SELECT COUNT(*) FROM notes n WHERE n.record_id = r.id)"},
        {TestListColumn::Downloads,
         "(SELECT COUNT(DISTINCT dr.download_id) FROM download_records dr WHERE dr.record_id = "
         "r.id)"},
    };
    struct Page {
        qlonglong offset;
        qlonglong rows;
    };
    const Page pages[] = {{0, 200}, {0, 4}, {4, 4}, {6, 9}, {15, 7}, {29, 4}, {33, 10}, {40, 5}};
    const auto comparePages = [&](const Case& c) {
        for (const bool descending : {false, true}) {
            const std::vector<qlonglong> sorted = sortedBy(c.value, descending);
            ASSERT_EQ(sorted.size(), 35u);
            for (const Page& page : pages) {
                const auto begin = sorted.begin() + std::min<qlonglong>(page.offset, 35);
                const std::vector<qlonglong> expected(
                    begin, sorted.begin() + std::min<qlonglong>(page.offset + page.rows, 35));
                EXPECT_EQ(library::TestListPage(*library_, {}, {c.column, descending}, page.offset,
                                                page.rows),
                          expected)
                    << c.value << (descending ? " DESC" : " ASC") << " from " << page.offset;
            }
        }
    };
    for (const Case& c : cases) {
        comparePages(c);
    }
    sql("DROP INDEX records_by_download_order");
    ASSERT_FALSE(library::SortsAlongIndexes(*library_, {}, TestListColumn::Downloads));
    comparePages(*std::find_if(std::begin(cases), std::end(cases), [](const Case& c) {
        return c.column == TestListColumn::Downloads;
    }));
}

// The orders read at once along indexes: the time's, the ID's, and the test's, the result's, the
// notes' and the downloads' when the filter selects every test; not in a library without their
// indexes.
TEST_P(TestListTest, OrdersAlongIndexesAreThoseOfEveryTestWithTheirIndexes) {
    fill();
    RecordFilter kind;
    kind.kind = "overcurrent";
    RecordFilter limited;
    limited.limit = 12;
    struct Case {
        TestListColumn column;
        bool unfiltered;
        bool filtered;
    };
    const Case cases[] = {
        {TestListColumn::Id, true, true},      {TestListColumn::Time, true, true},
        {TestListColumn::Test, true, false},   {TestListColumn::Result, true, false},
        {TestListColumn::Asset, false, false}, {TestListColumn::Verdict, false, false},
        {TestListColumn::Notes, true, false},  {TestListColumn::Downloads, true, false},
    };
    for (const Case& c : cases) {
        const int column = static_cast<int>(c.column);
        EXPECT_EQ(library::SortsAlongIndexes(*library_, {}, c.column), c.unfiltered) << column;
        EXPECT_EQ(library::SortsAlongIndexes(*library_, kind, c.column), c.filtered) << column;
        EXPECT_EQ(library::SortsAlongIndexes(*library_, limited, c.column), c.filtered) << column;
    }
    sql("DROP INDEX records_by_result_order_desc");
    EXPECT_FALSE(library::SortsAlongIndexes(*library_, {}, TestListColumn::Result));
    EXPECT_TRUE(library::SortsAlongIndexes(*library_, {}, TestListColumn::Test));
    sql("DROP INDEX records_by_download_order_desc");
    EXPECT_FALSE(library::SortsAlongIndexes(*library_, {}, TestListColumn::Downloads));
}

// Sorted by a column, the tests with the most (or an asset) come first, then the test order.
TEST_P(TestListTest, AColumnSortsItsTestsFirst) {
    fill();
    const auto fingerprints = [&](std::size_t first, std::size_t count) {
        std::set<std::string> some;
        for (std::size_t i = first; i < first + count; ++i) {
            some.insert(keys_[i].fingerprint);
        }
        return some;
    };
    struct Case {
        TestListColumn column;
        std::set<std::string> first;
    };
    const Case cases[] = {
        {TestListColumn::Asset, fingerprints(0, 5)},
        {TestListColumn::Notes, fingerprints(7, 1)},
        {TestListColumn::Downloads, fingerprints(5, 10)},
    };
    for (const Case& c : cases) {
        const auto whole = library::TestListFingerprints(*library_, {}, {c.column, true});
        ASSERT_GE(whole.size(), c.first.size());
        const std::set<std::string> leading(whole.begin(),
                                            whole.begin() + static_cast<long>(c.first.size()));
        EXPECT_EQ(leading, c.first) << static_cast<int>(c.column);
    }
}

// Each row carries its test's columns, in the order of the ids asked for; an id no test has
// gives a row of that id alone.
TEST_P(TestListTest, RowsCarryTheirTestsColumnsInTheOrderAsked) {
    fill();
    auto ids = library::TestListPage(*library_, {}, {}, 0, 100);
    ASSERT_EQ(ids.size(), 35u);
    std::reverse(ids.begin(), ids.end());
    ids.insert(ids.begin() + 3, 999999);
    const auto rows = library::TestListRows(*library_, ids);
    ASSERT_EQ(rows.size(), ids.size());
    std::map<std::string, library::TestListRow> byFingerprint;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, ids[i]);
        byFingerprint[rows[i].fingerprint.toStdString()] = rows[i];
    }
    EXPECT_TRUE(rows[3].fingerprint.isEmpty());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const auto found = byFingerprint.find(keys_[i].fingerprint);
        ASSERT_NE(found, byFingerprint.end());
        const library::TestListRow& row = found->second;
        EXPECT_EQ(row.id, keys_[i].recordId);
        EXPECT_EQ(row.asset, i < 5 ? "Plant/CT 1" : "") << i;
        EXPECT_EQ(row.downloads, i >= 5 && i < 15 ? 2 : 1) << i;
        EXPECT_EQ(row.notes, i == 7 ? 2 : 0) << i;
        EXPECT_EQ(row.latestNote, i == 7 ? "second" : "") << i;
        EXPECT_EQ(row.verdict, "not assessed") << i;
        EXPECT_FALSE(row.headingText.isEmpty()) << i;
        EXPECT_FALSE(row.firstDownloadLocalTime.isEmpty()) << i;
    }
    EXPECT_TRUE(library::TestListRows(*library_, {}).empty());
}

// Counted a slice of ids at a time, a filter's tests add up to those history lists (a limit
// aside), and every test counts when the filter selects all.
TEST_P(TestListTest, CountsBySliceAddUpToTheTestsSelected) {
    fill();
    const qlonglong last = library::LastTestId(*library_);
    for (RecordFilter filter : filters()) {
        filter.limit.reset();
        qlonglong counted = 0;
        for (qlonglong after = 0; after < last; after += 4) {
            counted += library::CountSelectedTests(*library_, filter, after, after + 4);
        }
        EXPECT_EQ(counted, static_cast<qlonglong>(history(filter).size()))
            << library::FilterWords(filter);
        EXPECT_EQ(library::SelectsEveryTest(*library_, filter), counted == 35)
            << library::FilterWords(filter);
    }
}

// What a library holds at a glance, empty and filled.
TEST_P(TestListTest, TheLibrarysContentsAtAGlance) {
    struct Glance {
        qlonglong tests;
        qlonglong assigned;
        QStringList kinds;
        bool downloads;
    };
    const auto glance = [](RecordLibrary& library) {
        const library::TestTally tally = library::TallyTests(library);
        EXPECT_EQ(library::CountTests(library), tally.tests);
        return Glance{tally.tests, tally.assigned, library::KindsPresent(library),
                      library::LatestDownloadId(library) > 0};
    };
    const Glance none = glance(*library_);
    EXPECT_EQ(none.tests, 0);
    EXPECT_EQ(none.assigned, 0);
    EXPECT_TRUE(none.kinds.isEmpty());
    EXPECT_FALSE(none.downloads);
    EXPECT_EQ(library::LastTestId(*library_), 0);

    fill();
    const Glance filled = glance(*library_);
    EXPECT_EQ(filled.tests, 35);
    EXPECT_EQ(filled.assigned, 5);
    EXPECT_EQ(filled.kinds, QStringList({"CT Excitation", "Overcurrent"}));
    EXPECT_TRUE(filled.downloads);
    qlonglong newest = 0;
    for (const auto& key : keys_) {
        newest = std::max<qlonglong>(newest, key.recordId);
    }
    EXPECT_EQ(library::LastTestId(*library_), newest);
    const qlonglong latest = library::LatestDownloadId(*library_);
    library_->addDownload(madeDownload(3), madeTests(40, 1));
    EXPECT_GT(library::LatestDownloadId(*library_), latest);
}

INSTANTIATE_TEST_SUITE_P(Engines, TestListTest, testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

} // namespace
} // namespace varne::test
