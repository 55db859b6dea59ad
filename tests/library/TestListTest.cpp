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
