/*
 * Checks that pick-up tests of one relay can be filed onto its function stages by their measured
 * value, assessed against each stage's own rule, reported per stage, and rolled up into one due
 * date for the relay. The fixture writes a tester reply payload with a JSON sidecar, which varne
 * import reads. run() expects each command to succeed and returns its standard output for the
 * checks. A second test selects through the library directly to show that value ranges compare in
 * the unit each test stored. A plain test works through RollUpDue on hand-made facts.
 */
#include "LibraryCommandTest.h"
#include "MadeTests.h"
#include "assessment/ValueRange.h"
#include "library/DueRollUp.h"
#include "library/RecordSelection.h"
#include "report/image/ReportImageBuilder.h"
#include "support/PdfFiles.h"
#include "support/TestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

// One test of a made download: a pick-up test (its first value is the pick-up in A) on a day
// of November 2026.
struct PickUp {
    // Written as the first value of the entry.
    float amperes = 0;
    int day = 1;
};

class FunctionStagesTest : public LibraryCommandTest {
protected:
    // Saves a download of these pick-up tests as varne get keeps it.
    void saveDownloadOf(const QString& name, const std::vector<PickUp>& tests) {
        // Every entry is dated November 2026. The hour 9 + i % 8 gives tests on the same day
        // different times, so each sorts apart.
        ReportImageBuilder builder;
        for (std::size_t i = 0; i < tests.size(); ++i) {
            EntryFields fields;
            fields.year = 26;
            fields.month = 11;
            fields.day = static_cast<std::uint8_t>(tests[i].day);
            fields.hour = static_cast<std::uint8_t>(9 + i % 8);
            fields.testType = 0;
            // The pick-up goes in as the first value; the other two values are the same for every
            // test.
            builder.entry(i, fields).values(i, tests[i].amperes, 0.5f, 1.0f);
        }
        // The payload goes in name and the sidecar beside it under the same name with .json. name
        // must contain .bin, or the sidecar path equals name and overwrites the payload.
        const auto payload = builder.replyPayload();
        writeFile(path(name), QByteArray(reinterpret_cast<const char*>(payload.data()),
                                         static_cast<qsizetype>(payload.size())));
        QJsonObject sidecar;
        sidecar["handshake"] = 7;
        sidecar["port"] = "/dev/ttyUSB0";
        sidecar["time"] = "2026-12-01T10:00:00+01:00";
        QString json = name;
        json.replace(".bin", ".json");
        writeFile(path(json), QJsonDocument(sidecar).toJson());
    }
    // A failing exit is a non-fatal failure; the output is still returned so the test goes on.
    QString run(const QString& command, const QStringList& arguments) {
        const ProcessResult result = varne(command, arguments);
        EXPECT_EQ(result.exitCode, 0)
            << command.toStdString() << " " << arguments.join(' ').toStdString() << ": "
            << result.err.constData();
        return QString::fromUtf8(result.out);
    }
};

// A feeder relay's low-set stage I> (1 A) and high-set stage I>> (5 A) are both tested as the
// same kind of pick-up test. Filed by their measured value onto their stages, each stage is
// assessed against its own rule, and the relay answers for both.
TEST_P(FunctionStagesTest, TheStagesOfARelayAreFiledByValueAssessedApartAndRolledUp) {
    // Three days, each with one low-set test near 1 A and one high-set test near 5 A.
    saveDownloadOf("feeder.bin",
                   {{1.02f, 2}, {5.05f, 2}, {0.98f, 3}, {4.96f, 3}, {1.01f, 4}, {5.1f, 4}});
    ASSERT_EQ(varne("import", {"feeder.bin"}).exitCode, 0);
    const QString relay = "North/Bay 3/Feeder relay";
    run("asset", {"add", relay, "--kind", "relay", "--interval", "12"});
    run("asset", {"add", relay + "/I>", "--kind", "function"});
    // The kind is given as Function but listed as function below, so kinds are stored in lower
    // case. Only I>> has its own interval, of 6 months.
    run("asset", {"add", relay + "/I>>", "--kind", "Function", "--interval", "6"});
    EXPECT_TRUE(run("asset", {"list", relay}).contains(relay + "/I>> | function | "));
    run("expect", {relay + "/I>", "--test-kind", "pick up", "--quantity", "pick up", "--nominal",
                   "1.0A", "--tolerance", "5%"});
    run("expect", {relay + "/I>>", "--test-kind", "pick up", "--quantity", "pick up", "--nominal",
                   "5A", "--tolerance", "5%"});

    // 4A..6A finds 5.05, 4.96 and 5.1. ..1500mA finds 1.02, 0.98 and 1.01, once mA is taken as a
    // thousandth of A and the name matched without regard to case.
    EXPECT_EQ(nonEmptyLines(run("history", {"--value", "Pick up=4A..6A"}).toUtf8()).size(), 3);
    EXPECT_EQ(nonEmptyLines(run("history", {"--value", "pick UP=..1500mA"}).toUtf8()).size(), 3);
    EXPECT_EQ(nonEmptyLines(run("history", {"--value", "Pick up=1.01A..5.05A"}).toUtf8()).size(), 4)
        << "both ends included, as the tester stores 1.01 and 5.05: 1.01, 1.02, 4.96, 5.05";
    // The largest value is 5.1, so a range from 5.2 up finds nothing and the output is empty.
    EXPECT_TRUE(run("history", {"--value", "Pick up=5.2A.."}).isEmpty());

    // Filing the download's high-set tests is one command, the low-set ones another.
    EXPECT_TRUE(
        run("assign", {relay + "/I>>", "--new", "--kind", "pick up", "--value", "Pick up=4A..6A"})
            .contains("3"));
    // The three tests left all lie at or below 2A, so after both commands none is unassigned.
    run("assign", {relay + "/I>", "--new", "--kind", "pick up", "--value", "Pick up=..2A"});
    EXPECT_TRUE(run("history", {"--unassigned"}).isEmpty());
    run("assess", {"--asset", relay});
    EXPECT_TRUE(run("history", {"--verdict", "fail"}).isEmpty())
        << "no stage fails the other's rule";
    // Each stage's rule is a band of 5%: 0.95 to 1.05 for I> holds 1.02, 0.98 and 1.01, and 4.75
    // to 5.25 for I>> holds 5.05, 4.96 and 5.1, so all six pass.
    EXPECT_EQ(nonEmptyLines(run("history", {"--verdict", "pass"}).toUtf8()).size(), 6);

    // The relay's history lists both stages' tests, each labelled with its stage.
    const QStringList lines = nonEmptyLines(run("history", {"--asset", relay}).toUtf8());
    // The relay's history includes the tests filed on its stages, each line ending with the asset
    // it was filed on.
    ASSERT_EQ(lines.size(), 6);
    const auto endingWith = [&lines](const QString& end) {
        return std::count_if(lines.begin(), lines.end(),
                             [&end](const QString& line) { return line.endsWith(end); });
    };
    EXPECT_EQ(endingWith(" | " + relay + "/I>>"), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(endingWith(" | " + relay + "/I>"), 3);
    EXPECT_EQ(lines.filter(" | pass | ").size(), 6);
    // The low-set tests are filed on I>, so none of I>>'s tests lies at or below 2A.
    EXPECT_EQ(run("history", {"--asset", relay + "/I>>", "--value", "Pick up=..2A"}), "");

    // The relay's PDF names the stage of each test and plots each stage apart.
    run("export", {"--format", "pdf", "--asset", relay, "--output", "relay.pdf", "--tested-by",
                   "Dana Reyes"});
    QString missing;
    // The PDF text is reduced to normalised lines so the checks below can match whole lines.
    const QStringList pdf = normalisedLines(pdfText(path("relay.pdf")));
    EXPECT_TRUE(
        containsInOrder(pdf, {"Asset " + relay, "6 passed, 0 failed, 0 not assessed"}, missing))
        << "missing " << missing.toStdString() << " in\n"
        << pdf.join('\n').toStdString();
    EXPECT_EQ(pdf.filter("Tested on I>>").size(), 3) << pdf.join('\n').toStdString();
    // Anchored at the end so a line about I>> is not counted as one about I>.
    EXPECT_EQ(pdf.filter(QRegularExpression("Tested on I>$")).size(), 3);
    EXPECT_EQ(pdf.filter("Pick up (A), " + relay + "/I>>: 3 tests").size(), 1);
    EXPECT_EQ(pdf.filter("Pick up (A), " + relay + "/I>: 3 tests").size(), 1);

    // The high-set stage's six months run out first: the relay is due then, and the stages are
    // not listed apart.
    EXPECT_EQ(
        run("due", {"--today", "2027-05-01", "--within", "30"}).toStdString(),
        ("due | 2027-05-04 | " + relay + " | 2026-11-04 (pass) | 2026-11-04\n").toStdString());
    EXPECT_TRUE(
        run("asset", {"list", relay})
            .startsWith(relay + " | relay | - | 0 | 2026-11-04 (pass) | 2026-11-04 | 2027-05-04"))
        << run("asset", {"list", relay}).toStdString();
    // A stage never tested keeps its relay due: its latest test is still the stages' latest,
    // and its due date counts from none.
    run("asset", {"add", relay + "/I0>", "--kind", "function"});
    EXPECT_EQ(run("due", {"--today", "2026-12-01", "--within", "0"}).toStdString(),
              ("never tested | - | " + relay + " | 2026-11-04 (pass) | -\n").toStdString());

    // Malformed ranges: no '=', two units of different bases, a lower end above the upper, an
    // unknown unit, no name, and no ends. Each command is expected to fail with 1 and name
    // --value.
    for (const QStringList& bad :
         {QStringList{"history", "--value", "Pick up 4A..6A"},
          QStringList{"history", "--value", "Pick up=4A..6s"},
          QStringList{"export", "--format", "csv", "--value", "Pick up=6A..4A"},
          QStringList{"assign", relay, "--value", "Pick up=4X.."},
          QStringList{"unassign", "--value", "=1A..2A"},
          QStringList{"assess", "--value", "Pick up=.."}}) {
        const ProcessResult result = varne(bad.front(), bad.mid(1));
        EXPECT_EQ(result.exitCode, 1) << bad.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains("--value")) << result.err.constData();
    }
}

// The library keeps a value in the unit the tester wrote it in: a range in any spelling of that
// unit's base finds it, and a range without a unit compares the numbers as stored.
TEST_P(FunctionStagesTest, ValuesAreComparedInTheUnitTheTestStoresThemIn) {
    // The same pick-up of 1.5 A is stored four ways: as 1500 mA, 1.5 A, 0.0015 kA and 1.5 with no
    // unit.
    std::vector<TestRecord> tests = madeTests(0, 4);
    tests[0].quantities = {{"Pick up", 1500, "mA"}};
    tests[1].quantities = {{"Pick up", 1.5, "A"}, {"Time", 40, "ms"}};
    tests[2].quantities = {{"Pick up", 0.0015, "kA"}, {"Time", 0.2, "s"}};
    tests[3].quantities = {{"Pick up", 1.5, ""}, {"Time", std::nan(""), "s"}};
    {
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Write);
        library.addDownload(madeDownload(1), tests);
    }
    library::RecordLibrary library(location(), library::RecordLibrary::Access::Read);
    // All the ranges go into one filter. Each heading is cut after its first line; with no
    // newline, find gives npos and npos + 1 is 0, so the whole heading is kept. Sorting makes the
    // comparison independent of the library's order.
    const auto selected = [&library](std::vector<std::string> ranges) {
        library::RecordFilter filter;
        for (const std::string& text : ranges) {
            const auto range = assessment::ParseValueRange(text);
            EXPECT_TRUE(range) << range.error();
            filter.values.push_back(*range);
        }
        std::vector<std::string> headings;
        for (const auto& r :
             library::SelectRecords(library, filter, library::RecordDetail::Summary)) {
            headings.push_back(r.record.heading.substr(r.record.heading.find('\n') + 1));
        }
        std::sort(headings.begin(), headings.end());
        return headings;
    };
    using Tests = std::vector<std::string>;
    // 1500 mA, 1.5 A and 0.0015 kA all come to 1.5 A; Test 3's 1.5 has no unit and so falls
    // outside a range in A.
    EXPECT_EQ(selected({"Pick up=1.5A..1.5A"}), (Tests{"Test 0", "Test 1", "Test 2"}));
    EXPECT_EQ(selected({"PICK UP=1400mA.."}), (Tests{"Test 0", "Test 1", "Test 2"}));
    EXPECT_EQ(selected({"Pick up=1.4..1.6"}), (Tests{"Test 1", "Test 3"}))
        << "numbers without a unit as stored: 1500 mA and 0.0015 kA are not among them";
    EXPECT_EQ(selected({"Time=..0.1s"}), (Tests{"Test 1"})) << "a NaN is no value";
    // Every range must hold. Test 1 has 40 ms and 1.5 A, Test 2 has 0.2 s and 0.0015 kA. Test 0
    // has no Time, and Test 3's Time is NaN with a pick-up that has no unit.
    EXPECT_EQ(selected({"Time=30ms..", "Pick up=..1.5A"}), (Tests{"Test 1", "Test 2"}));
    EXPECT_EQ(selected({"Pick up=1.6A.."}), Tests{});
    EXPECT_EQ(selected({"Pick=1A..2A"}), Tests{}) << "the name is matched whole";
    EXPECT_EQ(selected({"Pick up=1V..2V"}), Tests{}) << "another unit's base";
}

INSTANTIATE_TEST_SUITE_P(Engines, FunctionStagesTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

// The roll-up of a relay's functions, worked out from the facts of each asset.
TEST(RollUpDue, ARelayIsDueWhenAnyOfItsFunctionsIs) {
    using library::DueFacts;
    // Test 1's latest test is on nov, and dec falls later.
    const QDate nov(2026, 11, 4);
    const QDate dec(2026, 12, 1);
    // A relay always has id 1 and no parent. The last field is set just when a latest date is
    // given.
    const auto relay = [](std::optional<int> interval, std::optional<QDate> latest) {
        return DueFacts{1, std::nullopt, "relay", interval, latest, latest.has_value()};
    };
    const auto function = [](std::int64_t id, std::optional<int> interval,
                             std::optional<QDate> latest, std::int64_t parent = 1) {
        return DueFacts{id, parent, "function", interval, latest, latest.has_value()};
    };
    struct Case {
        const char* what;
        std::vector<DueFacts> assets;
        bool listed;
        bool neverTested;
        std::optional<QDate> due;
    };
    // Worked through: a relay of 12 months tested on dec with a function of 6 tested on nov gives
    // 2027-05-04, the earlier of 2027-12-01 and 2027-05-04. A function of 1 month tested on nov
    // under function 2 gives 2026-12-04. A relay with no interval is due only through a function
    // that has one: 3 months from dec is 2027-03-01.
    const Case cases[] = {
        {"a relay alone", {relay(12, nov)}, true, false, QDate(2027, 11, 4)},
        {"no interval anywhere",
         {relay(std::nullopt, nov), function(2, std::nullopt, nov)},
         false,
         false,
         std::nullopt},
        {"the functions take the relay's interval",
         {relay(12, std::nullopt), function(2, std::nullopt, nov), function(3, std::nullopt, dec)},
         true,
         false,
         QDate(2027, 11, 4)},
        {"a function's own interval",
         {relay(12, dec), function(2, 6, nov)},
         true,
         false,
         QDate(2027, 5, 4)},
        {"a function without a relay interval",
         {relay(std::nullopt, nov), function(2, 3, dec)},
         true,
         false,
         QDate(2027, 3, 1)},
        {"a stage never tested",
         {relay(12, nov), function(2, std::nullopt, std::nullopt)},
         true,
         true,
         std::nullopt},
        {"a relay tested only through its stages is not itself never tested",
         {relay(12, std::nullopt), function(2, std::nullopt, dec)},
         true,
         false,
         QDate(2027, 12, 1)},
        {"a function of a function belongs to the relay",
         {relay(12, dec), function(2, std::nullopt, dec), function(3, 1, nov, 2)},
         true,
         false,
         QDate(2026, 12, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rolled = library::RollUpDue(c.assets);
        // An ASSERT here stops the whole test at the first case whose listing is wrong, so the
        // at(1) calls below never run on a missing relay.
        ASSERT_EQ(rolled.contains(1), c.listed);
        EXPECT_EQ(rolled.size(), c.listed ? 1u : 0u) << "functions are never listed on their own";
        if (c.listed) {
            EXPECT_EQ(rolled.at(1).neverTested, c.neverTested);
            EXPECT_EQ(rolled.at(1).due, c.due);
        }
    }
    // Parent 99 is not among the facts, so the function is listed under its own id 5.
    const auto alone = library::RollUpDue({function(5, 6, nov, 99)});
    EXPECT_TRUE(alone.contains(5)) << "a function with no relay above it is an asset of its own";
}

} // namespace
} // namespace varne::test
