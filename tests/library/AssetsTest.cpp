/*
 * Tests the asset tree of a record library: how slash-separated paths are parsed and folded, how
 * asset field changes are checked, and how due dates are worked out and written as ISO text. It
 * then tests, on each database engine, adding, editing, renaming, removing and listing assets,
 * assigning tests to them and listing which are due. The tests at the top need no database. The
 * AssetsTest fixture opens a writable RecordLibrary once EngineTest::SetUp has run, and each
 * TEST_P builds its own assets and downloads. Many checks compare lines from listed(), so both
 * order and the depth indentation are asserted.
 */
#include "library/Assets.h"

#include "LibraryEngines.h"
#include "MadeTests.h"
#include "library/AssetPath.h"
#include "library/Assignments.h"
#include "library/DueDates.h"
#include "library/EditRefused.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

using library::AssetChanges;
using library::AssetPath;
using library::EditRefused;
using library::RecordLibrary;

// Parses a path the caller expects to be valid. On failure it records a non-fatal failure with the
// parser's message and returns the path "x", so the calling test goes on without dereferencing an
// empty optional.
AssetPath pathOf(const std::string& text) {
    std::string error;
    const auto path = AssetPath::parse(text, error);
    EXPECT_TRUE(path.has_value()) << text << ": " << error;
    return path.value_or(*AssetPath::parse("x", error));
}

// Each level is trimmed on its own, so " North / Bay 3 " is written "North/Bay 3". Five levels are
// accepted and six refused. Empty or blank levels, leading or trailing slashes, tabs, line breaks
// and DEL are all refused.
TEST(AssetPath, LevelsAreTrimmedAndMatchedIgnoringCase) {
    struct Case {
        const char* text;
        const char* written; // nullptr: refused
        const char* key;
    };
    const Case cases[] = {
        {"North Substation/Bay 3/Feeder relay", "North Substation/Bay 3/Feeder relay",
         "north substation/bay 3/feeder relay"},
        {"  North / Bay 3 ", "North/Bay 3", "north/bay 3"},
        {"A/B/C/D/E", "A/B/C/D/E", "a/b/c/d/e"},
        {"A/B/C/D/E/F", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"North//Relay", nullptr, nullptr},
        {"North/", nullptr, nullptr},
        {"/North", nullptr, nullptr},
        {"North/ /Relay", nullptr, nullptr},
        {"North\tBay", nullptr, nullptr},
        {"North\nBay", nullptr, nullptr},
        {"North\x7F", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto path = AssetPath::parse(c.text, error);
        // A refused case must both return no path and give a non-empty reason, so a parser that
        // fails silently also fails here.
        if (c.written == nullptr) {
            EXPECT_FALSE(path.has_value()) << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        // ASSERT rather than EXPECT, because the next two lines dereference the path.
        ASSERT_TRUE(path.has_value()) << c.text << ": " << error;
        EXPECT_EQ(path->text(), c.written);
        EXPECT_EQ(path->key(), c.key);
    }
    // Beyond ASCII: case folded, and composed and decomposed letters the same.
    EXPECT_EQ(pathOf("\xC3\x89"
                     "COLE/\xCE\xA3\xCE\xA4\xCE\x91\xCE\xA3\xCE\x97")
                  .key(),
              pathOf("\xC3\xA9"
                     "cole/\xCF\x83\xCF\x84\xCE\xB1\xCF\x83\xCE\xB7")
                  .key());
    EXPECT_EQ(pathOf("E\xCC\x81"
                     "cole")
                  .key(),
              pathOf("\xC3\xA9"
                     "cole")
                  .key());
    // Keys are compared whole, so "bay 3" and "bay 30" stay apart.
    EXPECT_NE(pathOf("North/Bay 3").key(), pathOf("North/Bay 30").key());
    // Containment works by folded key and whole levels. "north" contains "NORTH/Bay 3" despite the
    // case, while "North/Bay 3" does not contain "North/Bay 30" even though its text is a string
    // prefix of it.
    EXPECT_TRUE(pathOf("north").contains(pathOf("NORTH/Bay 3")));
    EXPECT_FALSE(pathOf("North/Bay 3").contains(pathOf("North/Bay 30")));
}

// AssetChangesProblem returns "" for acceptable changes and otherwise a message naming the field.
// In these cases kind accepts "relay", "CT" and empty but not "transformer", and the interval
// accepts 0 to 1200 but not 1201 or -1. Notes may hold line breaks and tabs, while maker and
// serial may not hold control characters.
TEST(AssetChanges, MalformedFieldsAreRefusedWithTheirReason) {
    struct Case {
        AssetChanges changes;
        const char* problem; // a part of it; nullptr: none
    };
    const Case cases[] = {
        {{.kind = "relay"}, nullptr},
        {{.kind = "CT"}, nullptr},
        {{.kind = ""}, nullptr},
        {{.kind = "transformer"}, "kind"},
        {{.intervalMonths = 12}, nullptr},
        {{.intervalMonths = 0}, nullptr},
        {{.intervalMonths = 1200}, nullptr},
        {{.intervalMonths = 1201}, "interval"},
        {{.intervalMonths = -1}, "interval"},
        {{.maker = "ACME\nInc"}, "maker"},
        {{.serial = "SN\x01"}, "serial"},
        {{.notes = "line one\nline two\tindented"}, nullptr},
        {{.notes = "bell\x07"}, "notes"},
    };
    for (const Case& c : cases) {
        // Fields left out of each designated initializer keep their defaults, so each case checks
        // one field alone.
        const std::string problem = library::AssetChangesProblem(c.changes);
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

// The same day of the month is kept, or the target month's last day when that day is missing. For
// example, 2026-01-31 plus 1 gives 2026-02-28 but 2028-02-29 in a leap year, and 2028-02-29 plus
// 12 gives 2029-02-28. 1200 months is exactly 100 years.
TEST(DueDate, TheSameDayOfTheMonthOrItsLastDay) {
    struct Case {
        QDate latest;
        int months;
        QDate due;
    };
    const Case cases[] = {
        {{2026, 3, 15}, 12, {2027, 3, 15}},  {{2026, 1, 31}, 1, {2026, 2, 28}},
        {{2027, 1, 31}, 1, {2027, 2, 28}},   {{2028, 1, 31}, 1, {2028, 2, 29}},
        {{2028, 2, 29}, 12, {2029, 2, 28}},  {{2026, 8, 31}, 6, {2027, 2, 28}},
        {{2026, 10, 31}, 1, {2026, 11, 30}}, {{2026, 12, 15}, 1, {2027, 1, 15}},
        {{2026, 5, 1}, 1200, {2126, 5, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::DueDateAfter(c.latest, c.months), c.due)
            << c.latest.toString(Qt::ISODate).toStdString() << " + " << c.months;
    }
}

// The lists' own date formatting writes what Qt's does, to the edges of four-digit years.
TEST(DueDate, DatesAreWrittenAsQtWritesThem) {
    // The edges include years below 1000, 9999 and 10000, a negative year, and two dates Qt holds
    // as invalid: QDate(0, 1, 1), because Qt has no year 0, and QDate(). So IsoDateText must also
    // match Qt's output for invalid dates.
    for (const QDate& date :
         {QDate(2026, 11, 30), QDate(2027, 2, 28), QDate(1, 1, 1), QDate(999, 12, 31),
          QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-5, 6, 7), QDate(0, 1, 1), QDate()}) {
        EXPECT_EQ(library::IsoDateText(date), date.toString(Qt::ISODate).toStdString())
            << date.toJulianDay();
    }
}

// The library is made only when the engine is not skipped. library() dereferences it without a
// check, so it must not be called in a skipped test.
class AssetsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!IsSkipped()) {
            library_ = std::make_unique<RecordLibrary>(location(), RecordLibrary::Access::Write);
        }
    }
    RecordLibrary& library() { return *library_; }
    // Each line is the depth in spaces, then path, kind and number of tests, with single spaces
    // between. An empty kind therefore leaves two spaces, as in "Harbour  0".
    std::vector<std::string> listed(const std::optional<AssetPath>& under = std::nullopt) {
        std::vector<std::string> out;
        // With nullopt the whole tree is listed. Otherwise the listing starts at the given asset.
        for (const auto& o : library::ListAssets(library(), under)) {
            out.push_back(std::string(o.depth, ' ') + o.asset.path + " " + o.asset.kind + " " +
                          std::to_string(o.tests));
        }
        return out;
    }
    std::unique_ptr<RecordLibrary> library_;
};

TEST_P(AssetsTest, AddingMakesTheMissingLevelsAndKeepsThePathAsFirstWritten) {
    const auto relay = library::AddAsset(library(), pathOf("North Substation/Bay 3/Feeder relay"),
                                         {.kind = "Relay",
                                          .maker = "ACME",
                                          .model = "R-100",
                                          .serial = "SN 4711",
                                          .intervalMonths = 12,
                                          .notes = "Main protection"});
    EXPECT_EQ(relay.path, "North Substation/Bay 3/Feeder relay");
    // The kind is stored in lower case: "Relay" is read back as "relay".
    EXPECT_EQ(relay.kind, "relay");
    EXPECT_EQ(relay.serial, "SN 4711");
    EXPECT_EQ(relay.intervalMonths, 12);
    // Another path through the same levels, written in another case: the levels there keep
    // their writing, the new one takes its own.
    const auto ct =
        library::AddAsset(library(), pathOf("NORTH SUBSTATION/bay 3/Line CT"), {.kind = "ct"});
    EXPECT_EQ(ct.path, "North Substation/Bay 3/Line CT");
    library::AddAsset(library(), pathOf("North Substation/Bay 10"), {});
    library::AddAsset(library(), pathOf("Harbour"), {});
    // Parents come before their children and siblings are ordered by text, so "Bay 10" comes
    // before "Bay 3".
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"Harbour  0", "North Substation  0",
                                        " North Substation/Bay 10  0", " North Substation/Bay 3  0",
                                        "  North Substation/Bay 3/Feeder relay relay 0",
                                        "  North Substation/Bay 3/Line CT ct 0"}));
    // The asset listed under keeps its depth from the root, one space here, not zero.
    EXPECT_EQ(listed(pathOf("north substation/BAY 3")),
              (std::vector<std::string>{" North Substation/Bay 3  0",
                                        "  North Substation/Bay 3/Feeder relay relay 0",
                                        "  North Substation/Bay 3/Line CT ct 0"}));

    // Re-adding an existing path is refused whatever its case, and so is a level that was only
    // made on the way to another asset.
    for (const char* again : {"north substation/bay 3/feeder RELAY", "North Substation"}) {
        EXPECT_THROW(library::AddAsset(library(), pathOf(again), {}), EditRefused) << again;
    }
    // A bad kind is refused before anything is written, which the FindAsset check below confirms.
    EXPECT_THROW(library::AddAsset(library(), pathOf("South"), {.kind = "transformer"}),
                 EditRefused);
    EXPECT_FALSE(library::FindAsset(library(), pathOf("South"))) << "nothing added";
    // Listing under a missing path throws rather than returning an empty list.
    EXPECT_THROW(library::ListAssets(library(), pathOf("South")), EditRefused);
}

TEST_P(AssetsTest, EditingChangesTheFieldsGivenAndRenamingMovesEverythingBelow) {
    library::AddAsset(library(), pathOf("North/Bay 3/Relay"),
                      {.kind = "relay", .maker = "ACME", .intervalMonths = 12});
    library::AddAsset(library(), pathOf("North/Bay 3/Relay/Aux"), {});
    library::AddAsset(library(), pathOf("North/Bay 4"), {});
    // Three tests are downloaded and all of them are assigned to the relay. An empty filter in
    // SelectTestKeys selects every test key.
    library().addDownload(madeDownload(1), madeTests(0, 3));
    const auto keys = library::SelectTestKeys(library(), {});
    library::AssignTests(library(), pathOf("North/Bay 3/Relay"), keys, false, "me");

    // An empty maker clears it and an interval of 0 clears the interval, while a field left unset
    // keeps its value.
    auto edited = library::EditAsset(library(), pathOf("north/bay 3/relay"),
                                     {.maker = "", .serial = "S1", .intervalMonths = 0}, {});
    EXPECT_EQ(edited.maker, "");
    EXPECT_EQ(edited.serial, "S1");
    EXPECT_EQ(edited.kind, "relay") << "a field not given stays";
    EXPECT_FALSE(edited.intervalMonths.has_value());

    // To another bay that does not exist yet: the bay is made, the relay keeps its tests.
    edited = library::EditAsset(library(), pathOf("North/Bay 3/Relay"), {},
                                pathOf("North/Bay 5/Feeder relay"));
    EXPECT_EQ(edited.path, "North/Bay 5/Feeder relay");
    // Bay 3 stays after emptying, and Aux moves along, one level under the renamed relay. The
    // count of 3 shows the assigned tests followed it.
    EXPECT_EQ(listed(pathOf("North")),
              (std::vector<std::string>{"North  0", " North/Bay 3  0", " North/Bay 4  0",
                                        " North/Bay 5  0", "  North/Bay 5/Feeder relay relay 3",
                                        "   North/Bay 5/Feeder relay/Aux  0"}));
    // The filter takes the folded path of an ancestor. The records' asset reads the new path, so
    // the rename reaches recorded tests too.
    library::RecordFilter filter;
    filter.asset = "north/bay 5";
    EXPECT_EQ(SelectRecords(library(), filter, library::RecordDetail::Summary).size(), 3u);
    EXPECT_EQ(SelectRecords(library(), filter, library::RecordDetail::Summary)[0].asset,
              "North/Bay 5/Feeder relay");

    // Only the case of its own level.
    edited = library::EditAsset(library(), pathOf("north/bay 5/feeder relay"), {},
                                pathOf("NORTH/BAY 5/FEEDER RELAY"));
    // Only the last level takes the new case, while "North/Bay 5" keeps its first writing.
    EXPECT_EQ(edited.path, "North/Bay 5/FEEDER RELAY");

    struct Refused {
        const char* from;
        const char* to;
    };
    // In order, these are refused: a target that already exists, a move into the asset's own
    // subtree, a move whose subtree would grow too deep, and a source that does not exist.
    for (const Refused& r : {Refused{"North/Bay 5/Feeder relay", "North/Bay 4"},
                             Refused{"North/Bay 5", "North/Bay 5/Feeder relay/Aux/Deeper"},
                             Refused{"North", "A/B/C"}, // Aux would be 6 levels deep
                             Refused{"North/Bay 9", "North/Bay 8"}}) {
        EXPECT_THROW(library::EditAsset(library(), pathOf(r.from), {}, pathOf(r.to)), EditRefused)
            << r.from << " -> " << r.to;
    }
    // "A" would have been made as a level of the target, so its absence shows that nothing was
    // written.
    EXPECT_FALSE(library::FindAsset(library(), pathOf("A"))) << "a refused rename adds nothing";
}

TEST_P(AssetsTest, RemovingIsRefusedWhileTestsBelongBelowAndTakesTheSubtreeOtherwise) {
    library::AddAsset(library(), pathOf("North/Bay 3/Relay"), {});
    library::AddAsset(library(), pathOf("North/Bay 4/Relay"), {});
    library().addDownload(madeDownload(1), madeTests(0, 2));
    const auto keys = library::SelectTestKeys(library(), {});
    library::AssignTests(library(), pathOf("North/Bay 3/Relay"), keys, false, "me");

    // Removal is refused for the asset holding tests and for each of its ancestors, and the reason
    // carries the number of tests below.
    for (const char* busy : {"North", "North/Bay 3", "north/bay 3/relay"}) {
        try {
            library::RemoveAsset(library(), pathOf(busy));
            ADD_FAILURE() << busy << " was removed";
        } catch (const EditRefused& e) {
            EXPECT_NE(std::string(e.what()).find("2 tests"), std::string::npos) << e.what();
        }
    }
    // Five assets stay: North, both bays and both relays.
    EXPECT_EQ(listed().size(), 5u);
    // RemoveAsset returns the number of assets removed, here the bay and its relay.
    EXPECT_EQ(library::RemoveAsset(library(), pathOf("North/Bay 4")), 2u);
    library::UnassignTests(library(), keys, "me");
    // After unassigning, North, Bay 3 and the relay go, which makes 3.
    EXPECT_EQ(library::RemoveAsset(library(), pathOf("North")), 3u);
    EXPECT_TRUE(listed().empty());
    EXPECT_THROW(library::RemoveAsset(library(), pathOf("North")), EditRefused);
    // The kept changes outlive the asset.
    EXPECT_EQ(library::AssignmentHistory(library(), keys[0]).size(), 2u);
}

TEST_P(AssetsTest, DueListsNeverTestedThenOverdueThenDueWithinTheDays) {
    // Tests of 1 .. 28 November 2026 (madeTest n: day 1 + n / 24).
    library().addDownload(madeDownload(1), madeTests(0, 30));
    library().addDownload(madeDownload(2), madeTests(600, 30));
    library().addDownload(madeDownload(4), madeTests(216, 5)); // 10 November
    const auto keys = library::SelectTestKeys(library(), {});
    const auto testsOfDay = [&keys](int day) {
        std::vector<library::TestKey> some;
        for (const auto& k : keys) {
            if (library::TestDateOf(k.testedAt) == QDate(2026, 11, day)) {
                some.push_back(k);
            }
        }
        return some;
    };
    struct AssetCase {
        const char* path;
        std::optional<int> months;
        int testDay; // 0: none
    };
    const AssetCase assets[] = {
        {"S/Never", 12, 0},        // never tested
        {"S/Alpha never", 6, 0},   // never tested, before S/Never by path
        {"S/Late", 1, 1},          // due 2026-12-01: overdue on 2027-01-10
        {"S/Later", 1, 2},         // due 2026-12-02: overdue, less
        {"S/Soon", 2, 26},         // due 2027-01-26: within 30 days
        {"S/Today", 2, 10},        // due 2027-01-10: due today
        {"S/Far", 12, 27},         // due 2027-11-27: not listed
        {"S/No interval", {}, 0},  // not listed
        {"S/Undated only", 3, -1}, // only a test without a date: never tested
    };
    std::vector<library::TestKey> undated;
    for (const AssetCase& a : assets) {
        // A missing interval is passed as 0, which leaves the asset without an interval, so "S/No
        // interval" is never listed.
        library::AddAsset(library(), pathOf(a.path), {.intervalMonths = a.months ? *a.months : 0});
        if (a.testDay > 0) {
            library::AssignTests(library(), pathOf(a.path), testsOfDay(a.testDay), false, "me");
        }
    }
    // A test with its date removed, assigned below so that "S/Undated only" has a test and still
    // counts as never tested.
    auto dateless = madeTest(9999, 0);
    dateless.testedAt.reset();
    library().addDownload(madeDownload(3), std::vector{dateless});
    library::RecordFilter fresh;
    fresh.onlyNew = true;
    // The onlyNew filter is relied on here to pick only the dateless test of the last download.
    library::AssignTests(library(), pathOf("S/Undated only"),
                         library::SelectTestKeys(library(), fresh), false, "me");

    std::vector<std::string> lines;
    // Never-tested assets come first by path, then overdue ones by due date, then those due within
    // 30 days by due date. "S/Today" is due on the day itself: 2026-11-10 plus 2 months gives
    // 2027-01-10. "S/Far" is due 2027-11-27, beyond the 30 days, so it is left out.
    for (const auto& due : library::DueAssets(library(), QDate(2027, 1, 10), 30)) {
        lines.push_back(
            std::string(library::DueStateText(due.state)) + " " +
            (due.due ? due.due->toString(Qt::ISODate).toStdString() : "-") + " " + due.path + " " +
            (due.countsFrom ? due.countsFrom->toString(Qt::ISODate).toStdString() : "-") + " " +
            library::LatestTestText(due.latestTest));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "never tested - S/Alpha never - -",
                         "never tested - S/Never - -",
                         "never tested - S/Undated only - -",
                         "overdue 2026-12-01 S/Late 2026-11-01 2026-11-01 (not assessed)",
                         "overdue 2026-12-02 S/Later 2026-11-02 2026-11-02 (not assessed)",
                         "due 2027-01-10 S/Today 2026-11-10 2026-11-10 (not assessed)",
                         "due 2027-01-26 S/Soon 2026-11-26 2026-11-26 (not assessed)",
                     }));
    // 3 never tested, 2 overdue and "S/Today" make 6, while "S/Soon" drops out.
    EXPECT_EQ(library::DueAssets(library(), QDate(2027, 1, 10), 0).size(), 6u)
        << "within 0 days: those due today still";
}

TEST_P(AssetsTest, LevelsThatLoopInADamagedLibraryEndTheQueries) {
    library::AddAsset(library(), pathOf("A/B"), {});
    library().addDownload(madeDownload(1), madeTests(0, 2));
    library::AssignTests(library(), pathOf("A/B"), library::SelectTestKeys(library(), {}), false,
                         "me");
    // Makes A's parent its own child A/B, a loop no edit could make.
    ASSERT_TRUE(QSqlQuery(library().database())
                    .exec("UPDATE assets SET parent_id = (SELECT id FROM assets WHERE "
                          "path_folded = 'a/b') WHERE path_folded = 'a'"));
    library::RecordFilter filter;
    filter.asset = "A";
    // Queries over the subtree must still end: the 2 tests come once each and the limit is kept.
    EXPECT_EQ(SelectRecords(library(), filter, library::RecordDetail::Summary).size(), 2u);
    filter.limit = 1;
    EXPECT_EQ(SelectRecords(library(), filter, library::RecordDetail::Summary).size(), 1u);
    EXPECT_THROW(library::RemoveAsset(library(), pathOf("A")), EditRefused) << "it has tests";
}

// engineName gives each instance its engine's name.
INSTANTIATE_TEST_SUITE_P(Engines, AssetsTest, testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

} // namespace
} // namespace varne::test
