/*
 * Tests RecordLibrary on each engine the suite is instantiated with: adding downloads, reading
 * records back, and opening a database. Adding downloads should store each distinct test once and
 * record which downloads hold it. Every field of a test should survive a round trip, and
 * SelectRecords should order, filter and limit as expected. Opening should refuse to create a
 * library when reading, and refuse a newer schema or a database without the library's tables. Each
 * test opens a library at the fixture's location through open(), writes with addDownload and reads
 * back with SelectRecords. Some tests first reshape the stored rows with raw SQL on
 * library.database().
 */
#include "library/RecordLibrary.h"

#include "LibraryEngines.h"
#include "MadeTests.h"
#include "library/LibraryError.h"
#include "library/RecordSelection.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QSqlQuery>
#include <cmath>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

using library::AddResult;
using library::DownloadInfo;
using library::LibraryError;
using library::LibraryRecord;
using library::RecordDetail;
using library::RecordFilter;
using library::RecordLibrary;
using library::SelectRecords;

using test::readFile;

// Drops everything up to and including the first line break, so "CT Excitation 50%_Off\\\nTest 5"
// gives "Test 5". A heading without a line break is kept whole, since npos + 1 wraps round to 0.
std::vector<std::string> headings(const std::vector<LibraryRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) {
        out.push_back(r.record.heading.substr(r.record.heading.find('\n') + 1));
    }
    return out;
}

class RecordLibraryTest : public EngineTest {
protected:
    // Write is the default, so most tests create the library on first open. Read is passed
    // explicitly where a test checks that a reader neither creates nor changes anything.
    RecordLibrary open(RecordLibrary::Access access = RecordLibrary::Access::Write) {
        return RecordLibrary(location(), access);
    }
};

TEST_P(RecordLibraryTest, OverlappingDownloadsKeepEachTestOnce) {
    auto library = open();
    const AddResult first = library.addDownload(madeDownload(1), madeTests(0, 30));
    EXPECT_EQ(first.tests, 30u);
    EXPECT_EQ(first.newTests, 30u);
    // Tests 5 .. 34 share 5 .. 29 with the first download, so only 30 .. 34 are new. tests counts
    // the whole image, newTests only the tests the library did not hold yet.
    const AddResult second = library.addDownload(madeDownload(2), madeTests(5, 30));
    EXPECT_EQ(second.tests, 30u);
    EXPECT_EQ(second.newTests, 5u);
    EXPECT_FALSE(second.alreadyAdded);

    // The same download with the same tests is recognised as already added and adds nothing.
    const AddResult again = library.addDownload(madeDownload(1), madeTests(0, 30));
    EXPECT_TRUE(again.alreadyAdded);
    EXPECT_EQ(again.newTests, 0u);

    // The same payload at another time is another download; a test twice in one image is
    // one test.
    std::vector<TestRecord> twice = madeTests(40, 2);
    // The second entry becomes another copy of test 40, so the image lists two tests but holds one
    // distinct test.
    twice[1] = madeTest(40, 1);
    const AddResult doubled = library.addDownload(madeDownload(3), twice);
    EXPECT_EQ(doubled.tests, 2u);
    EXPECT_EQ(doubled.newTests, 1u);

    const auto all = SelectRecords(library, {}, RecordDetail::Full);
    // 36 is tests 0 .. 34 from the first two downloads plus test 40.
    EXPECT_EQ(all.size(), 36u);
    // Test 7 is in downloads 1 and 2, so its record names both. Test 40 appears twice in download
    // 3 but names that download once.
    const auto shared = std::find_if(
        all.begin(), all.end(), [](const auto& r) { return r.record.heading.ends_with(" 7"); });
    ASSERT_NE(shared, all.end());
    EXPECT_EQ(shared->downloads.size(), 2u) << "held by both downloads, listed once each";
    const auto inOne = std::find_if(
        all.begin(), all.end(), [](const auto& r) { return r.record.heading.ends_with(" 40"); });
    ASSERT_NE(inOne, all.end());
    EXPECT_EQ(inOne->downloads.size(), 1u);
}

TEST_P(RecordLibraryTest, KeepsEveryFieldOfATest) {
    auto library = open();
    TestRecord test = madeTest(3, 4);
    // Appends a third quantity whose value is NaN, to check that a value that is not a number is
    // stored and read back as NaN.
    test.quantities.push_back({"Trip time", std::nan(""), "s"});
    test.curve = {{0.5f, 10.25f}, {1.0f, 20.5f}};
    library.addDownload(madeDownload(1), std::vector{test});
    // The same test in a second download must not make a second record, only add that download to
    // the one record.
    library.addDownload(madeDownload(2), std::vector{test});

    const auto records = SelectRecords(library, {}, RecordDetail::Full);
    ASSERT_EQ(records.size(), 1u);
    const LibraryRecord& got = records[0];
    EXPECT_EQ(got.fingerprint.size(), 64u);
    EXPECT_EQ(got.record.type, test.type);
    EXPECT_EQ(got.record.subtype, test.subtype);
    EXPECT_EQ(got.record.option, test.option);
    EXPECT_EQ(got.record.kind, test.kind);
    EXPECT_EQ(got.record.subkind, test.subkind);
    ASSERT_TRUE(got.record.testedAt.has_value());
    EXPECT_EQ(got.record.testedAt->day, test.testedAt->day);
    // madeTests puts test n at hour n (see the 0:05 .. 5:05 note below), so test 3 comes back at
    // hour 3.
    EXPECT_EQ(got.record.testedAt->hour, 3);
    EXPECT_EQ(got.record.heading, test.heading);
    EXPECT_EQ(got.record.date, test.date);
    EXPECT_EQ(got.record.result, test.result);
    // Three quantities: the two madeTest gives plus the NaN one appended above.
    ASSERT_EQ(got.record.quantities.size(), 3u);
    EXPECT_EQ(got.record.quantities[0].name, "Pick up");
    EXPECT_DOUBLE_EQ(got.record.quantities[0].value, 4.5);
    EXPECT_EQ(got.record.quantities[1].unit, "\xC2\xB0");
    EXPECT_TRUE(std::isnan(got.record.quantities[2].value)) << "not a number comes back as NaN";
    ASSERT_EQ(got.record.curve.size(), 2u);
    EXPECT_FLOAT_EQ(got.record.curve[1].current, 1.0f);
    EXPECT_FLOAT_EQ(got.record.curve[1].voltage, 20.5f);
    // The record lists the times of both downloads that hold it, the earlier first.
    EXPECT_EQ(got.downloads,
              (std::vector<std::string>{"2026-12-01T09:00:00Z", "2026-12-01T10:00:00Z"}));
}

TEST_P(RecordLibraryTest, SelectsNewestFirstUndatedLastAndFilters) {
    auto library = open();
    std::vector<TestRecord> tests = madeTests(0, 6); // Nov 1, 0:05 .. 5:05
    tests[2].testedAt.reset();
    tests[4].testedAt = TestTime{2026, 11, 3, 23, 59, 59};
    tests[5].heading = "CT Excitation 50%_Off\\\nTest 5";
    library.addDownload(madeDownload(1), tests);
    library.addDownload(madeDownload(2), madeTests(30, 2)); // Nov 2, 6:05 and 7:05

    const auto select = [&library](const RecordFilter& filter) {
        return headings(SelectRecords(library, filter, RecordDetail::Summary));
    };
    using V = std::vector<std::string>;
    // Dated tests come newest first. Test 4, moved to the last second of the third day, leads.
    // Then come 31 and 30 on the second day, then 5, 3, 1 and 0 on the first day. The undated test
    // 2 comes last.
    EXPECT_EQ(select({}), (V{"Test 4", "Test 31", "Test 30", "Test 5", "Test 3", "Test 1", "Test 0",
                             "Test 2"}));
    RecordFilter days;
    days.since = QDate(2026, 11, 2);
    days.until = QDate(2026, 11, 3);
    // until covers its whole day, so test 4 at 23:59:59 on the third day still counts.
    EXPECT_EQ(select(days), (V{"Test 4", "Test 31", "Test 30"})) << "both days inclusive";
    RecordFilter lastDay;
    lastDay.until = QDate(9999, 12, 31);
    // An until far in the future keeps every dated test but drops the undated test 2, so any date
    // bound leaves out undated tests.
    EXPECT_EQ(select(lastDay),
              (V{"Test 4", "Test 31", "Test 30", "Test 5", "Test 3", "Test 1", "Test 0"}))
        << "the last day there is";
    RecordFilter kind;
    kind.kind = "ct exc";
    // The kind matches case-insensitively anywhere in the heading. Here the odd-numbered tests
    // carry the CT excitation heading, test 5 included after its rename.
    EXPECT_EQ(select(kind), (V{"Test 31", "Test 5", "Test 3", "Test 1"}));
    kind.kind = "0%_O";
    // % and _ are matched literally and are not wildcards, so only the literal text "0%_O" finds
    // test 5.
    EXPECT_EQ(select(kind), (V{"Test 5"})) << "% and _ are plain characters";
    kind.kind = "0%XO";
    EXPECT_EQ(select(kind), V{});
    RecordFilter fresh;
    fresh.onlyNew = true;
    // onlyNew selects the tests that the last download added to the library, which are 30 and 31.
    EXPECT_EQ(select(fresh), (V{"Test 31", "Test 30"}));
    fresh.limit = 1;
    // The limit applies after ordering, so it keeps the newest of the selected tests.
    EXPECT_EQ(select(fresh), (V{"Test 31"}));
    RecordFilter limited;
    limited.limit = 3;
    // The limit holds for Full detail as well as Summary.
    EXPECT_EQ(SelectRecords(library, limited, RecordDetail::Full).size(), 3u);
}

TEST_P(RecordLibraryTest, KindFindsAnyPartOfTheHeadingAsHistoryPrintsIt) {
    std::vector<TestRecord> tests = madeTests(0, 4);
    tests[0].heading = "Pick Up\n AC-I1";
    tests[1].heading = "Pick Up\n AC-I2";
    tests[2].heading = "CT Test \t\nExcitation   Curve";
    tests[3].heading = "\xC3\x9c"
                       "berstrom\nTest 3"; // an upper-case umlaut
    {
        auto library = open();
        library.addDownload(madeDownload(1), tests);
    }
    struct Case {
        std::string kind;
        std::vector<int> found; // the tests, newest first
    };
    // A kind matches when its words appear side by side in the heading as history prints it. Case
    // is folded, and any run of blanks, control characters or line breaks counts as one blank.
    // Leading and trailing blanks are ignored.
    const Case cases[] = {
        {"Pick Up AC-I1", {0}},
        {"pick up ac-i", {1, 0}},
        {"UP AC", {1, 0}},
        {"up  \t ac-i2", {1}},
        {" AC-I2 ", {1}},
        {"ct test excitation curve", {2}},
        {"test exc", {2}},
        {"\xC3\xBC"
         "berstrom test",
         {3}},
        {std::string("pick\0up ac-i1", 13), {0}}, // a control character is a blank too
        {"pickup", {}},
        {"ac-i1 ct", {}},
        {"pick ac-i1", {}}, // its words in order, but not side by side
        {"test curve", {}}, // nor across a word between them
        {"test\texc", {2}}, // but across any blanks and line breaks
    };
    // The argument only labels failure messages; each call opens a fresh reader.
    const auto check = [&](const char* library) {
        auto reader = open(RecordLibrary::Access::Read);
        for (const Case& c : cases) {
            RecordFilter filter;
            filter.kind = c.kind;
            std::vector<std::string> found;
            for (const auto& r : SelectRecords(reader, filter, RecordDetail::Summary)) {
                found.push_back(r.record.heading);
            }
            std::vector<std::string> expected;
            for (const int n : c.found) {
                expected.push_back(tests[static_cast<std::size_t>(n)].heading);
            }
            EXPECT_EQ(found, expected) << library << ": --kind '" << c.kind << "'";
        }
    };
    check("a new library");

    // A library written before blanks were folded keeps the heading case-folded only, its line
    // break and runs of blanks in place; it answers the same without being rewritten.
    {
        auto library = open();
        QSqlQuery rewrite(library.database());
        // Overwrites heading_folded with the case-folded heading alone, keeping the line breaks
        // and runs of blanks the older folding left.
        ASSERT_TRUE(rewrite.prepare("UPDATE records SET heading_folded = ? WHERE heading = ?"));
        for (const TestRecord& r : tests) {
            rewrite.bindValue(0, QString::fromStdString(r.heading).toCaseFolded());
            rewrite.bindValue(1, QString::fromStdString(r.heading));
            ASSERT_TRUE(rewrite.exec());
            // Every heading here is distinct, so each UPDATE must change exactly one row.
            ASSERT_EQ(rewrite.numRowsAffected(), 1);
        }
    }
    check("a library of the earlier folding");
}

TEST_P(RecordLibraryTest, NewMeansTheTestsOfTheDownloadAddedLastWhateverItsTime) {
    auto library = open();
    DownloadInfo future = madeDownload(1);
    // This download is dated far in the future, yet it is not the last one added.
    future.time = QDateTime(QDate(9999, 12, 31), QTime(12, 0, 0), Qt::UTC);
    library.addDownload(future, madeTests(0, 3));
    // Tests 2 .. 4 against the held 0 .. 2, so tests 3 and 4 are new.
    library.addDownload(madeDownload(2), madeTests(2, 3)); // tests 3 and 4 are new
    RecordFilter fresh;
    fresh.onlyNew = true;
    EXPECT_EQ(headings(SelectRecords(library, fresh, RecordDetail::Summary)),
              (std::vector<std::string>{"Test 4", "Test 3"}));
    // Tests 0 and 1 are already held, so the latest download adds nothing and onlyNew selects
    // nothing.
    library.addDownload(madeDownload(3), madeTests(0, 2)); // nothing new
    EXPECT_TRUE(SelectRecords(library, fresh, RecordDetail::Summary).empty());
}

TEST_P(RecordLibraryTest, ReadingNeverCreatesALibrary) {
    EXPECT_THROW(open(RecordLibrary::Access::Read), LibraryError);
    // On SQLite, the failed read must leave no file behind. On PostgreSQL, a second read still
    // throws, which shows the first read created no schema.
    if (GetParam() == Engine::SQLite) {
        EXPECT_FALSE(QFile::exists(libraryUrl()));
    } else {
        EXPECT_THROW(open(RecordLibrary::Access::Read), LibraryError) << "still empty";
    }
    // Opening for writing creates the schema; a reader then opens it and finds no records.
    open(RecordLibrary::Access::Write);
    auto reader = open(RecordLibrary::Access::Read);
    EXPECT_TRUE(SelectRecords(reader, {}, RecordDetail::Full).empty());
}

// Rewrites the library's schema version behind the program's back.
void setSchemaVersion(RecordLibrary& library, int version) {
    QSqlQuery query(library.database());
    ASSERT_TRUE(query.exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(version)));
}

TEST_P(RecordLibraryTest, RefusesANewerSchemaAndAForeignDatabaseAndLeavesThemAlone) {
    {
        auto library = open();
        library.addDownload(madeDownload(1), madeTests(0, 3));
        // A schema version of 99 is above the one the program knows.
        setSchemaVersion(library, 99);
    }
    // Snapshots the bytes to prove that the refusals wrote nothing. Only the SQLite library is a
    // file that can be compared this way.
    const QByteArray before = readFile(libraryUrl());
    for (const auto access : {RecordLibrary::Access::Write, RecordLibrary::Access::Read}) {
        try {
            open(access);
            ADD_FAILURE() << "a newer schema was opened";
        } catch (const LibraryError& e) {
            // The message must say the schema is newer and name the version found.
            EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("99"), std::string::npos) << e.what();
        }
    }
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(readFile(libraryUrl()), before);
    }
}

TEST_P(RecordLibraryTest, RefusesADatabaseThatHoldsSomethingElse) {
    {
        RecordLibrary library(location(), RecordLibrary::Access::Write);
        QSqlQuery query(library.database());
        // Without these two tables the database no longer looks like a record library, and
        // reopening for writing must refuse it rather than recreate them.
        ASSERT_TRUE(query.exec("DROP TABLE download_records"));
        ASSERT_TRUE(query.exec("DROP TABLE schema_version"));
    }
    try {
        open();
        ADD_FAILURE() << "a foreign database was opened";
    } catch (const LibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("not a record library"), std::string::npos)
            << e.what();
    }
}

// Each test runs once per engine, and engineName names each instance.
INSTANTIATE_TEST_SUITE_P(Engines, RecordLibraryTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
