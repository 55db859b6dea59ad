/*
 * Runs the varne program as a child process through LibraryCommandTest's helpers, once per library
 * engine, and checks the asset commands end to end: adding, editing, renaming, listing and
 * removing assets; assigning and unassigning tests by ID, filter or all; notes, show and the JSON,
 * CSV and PDF exports; the due list; import and get with --asset; and two programs assigning at
 * once. Output is compared as exact text or, for history, parsed with kHistoryLine. A refused
 * command must exit with its status, print nothing on standard output, name its reason on standard
 * error and leave the library as it was.
 */
#include "LibraryCommandTest.h"
#include "library/RecordLibrary.h"
#include "support/PdfFiles.h"
#include "support/ProcessRunner.h"
#include "support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>

namespace varne::test {
namespace {

// "3f2a9c01b2 | pass | 2026-11-02 05:10:00 | CT Test ... | North/Relay": the ID and the asset.
const QRegularExpression
    kHistoryLine("^([0-9a-f]{10}) \\| (?:pass|fail|not assessed) \\| \\d{4}-\\d\\d-\\d\\d "
                 "\\d\\d:\\d\\d:\\d\\d "
                 "\\| [^|]+(?: \\| [^|]+)?(?: \\| (.+))?$");

class AssetCommandsTest : public LibraryCommandTest {
protected:
    // The IDs of the tests history lists with these options, newest first.
    QStringList ids(const QStringList& options) {
        // history prints one line per test, and the first capture of kHistoryLine is its ten-digit
        // ID.
        QStringList out;
        const ProcessResult history = varne("history", options);
        EXPECT_EQ(history.exitCode, 0) << history.err.constData();
        for (const QString& line : nonEmptyLines(history.out)) {
            const auto match = kHistoryLine.match(line);
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            out << match.captured(1);
        }
        return out;
    }
    // Standard output must equal out exactly, line breaks included.
    void expectRun(const QString& command, const QStringList& arguments, const QByteArray& out) {
        const ProcessResult result = varne(command, arguments);
        EXPECT_EQ(result.exitCode, 0) << command.toStdString() << " " << result.err.constData();
        EXPECT_EQ(result.out, out)
            << command.toStdString() << " " << arguments.join(' ').toStdString();
    }
    // A refused command: its status, nothing on standard output, `reason` on standard error.
    void expectRefused(const QString& command, const QStringList& arguments, int status,
                       const QByteArray& reason) {
        const ProcessResult result = varne(command, arguments);
        EXPECT_EQ(result.exitCode, status)
            << command.toStdString() << " " << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.constData();
        EXPECT_TRUE(result.err.contains(reason))
            << command.toStdString() << ": " << result.err.constData();
    }
};

TEST_P(AssetCommandsTest, AssetsAreAddedEditedListedAndRemoved) {
    expectRefused("asset", {"list"}, 5, "varne asset add make"); // reading never creates a library
    expectRun("asset",
              {"add", "North Substation/Bay 3/Feeder relay", "--kind", "relay", "--serial",
               "SN 4711", "--interval", "12", "--maker", "ACME", "--model", "R-100"},
              "Added the asset North Substation/Bay 3/Feeder relay.\n");
    // The lower-case path resolves to the spelling already stored, and the kind is stored as ct.
    expectRun("asset", {"add", "north substation/Bay 4/CT", "--kind", "CT"},
              "Added the asset North Substation/Bay 4/CT.\n");
    // Each level of a path is an asset of its own, added with it; rows are sorted by path, and
    // only the asset with an interval is marked never tested.
    expectRun("asset", {"list"},
              "North Substation | - | - | 0 | - | - | -\n"
              "North Substation/Bay 3 | - | - | 0 | - | - | -\n"
              "North Substation/Bay 3/Feeder relay | relay | SN 4711 | 0 | - | - | never tested\n"
              "North Substation/Bay 4 | - | - | 0 | - | - | -\n"
              "North Substation/Bay 4/CT | ct | - | 0 | - | - | -\n");

    struct Refused {
        QStringList arguments;
        int status;
        QByteArray reason;
    };
    // Each row is refused with status 1: paths match regardless of case, at most 5 levels, no
    // empty level, known kinds only, an interval of 1 to 1200, and options only for the actions
    // that take them.
    const Refused refused[] = {
        {{"add", "NORTH SUBSTATION/bay 3/feeder relay"}, 1, "already there"},
        {{"add", "A/B/C/D/E/F"}, 1, "at most 5"},
        {{"add", "A//B"}, 1, "empty level"},
        {{"add", "X", "--kind", "transformer"}, 1, "unknown asset kind"},
        {{"add", "X", "--interval", "twelve"}, 1, "--interval"},
        {{"add", "X", "--interval", "1201"}, 1, "1 to 1200"},
        {{"add", "X", "--rename", "Y"}, 1, "--rename"},
        {{"add"}, 1, "PATH"},
        {{}, 1, "an action"},
        {{"move", "X"}, 1, "unknown action"},
        {{"remove", "X", "--kind", "relay"}, 1, "--kind"},
        {{"edit", "North Substation"}, 1, "nothing to change"},
        {{"edit", "Nowhere", "--serial", "1"}, 1, "no asset Nowhere"},
        {{"edit", "North Substation/Bay 3", "--rename", "North Substation/Bay 4"}, 1, "already"},
        {{"remove", "Nowhere"}, 1, "no asset"},
        {{"list", "Nowhere"}, 1, "no asset"},
    };
    for (const Refused& r : refused) {
        expectRefused("asset", r.arguments, r.status, r.reason);
    }
    // Still the five rows listed above.
    EXPECT_EQ(nonEmptyLines(varne("asset", {"list"}).out).size(), 5) << "nothing was added";

    expectRun("asset", {"edit", "north substation/bay 3/feeder relay", "--serial", "SN 4712"},
              "Changed the asset North Substation/Bay 3/Feeder relay.\n");
    // Renaming a level takes the assets below it along, as the next listing shows.
    expectRun("asset", {"edit", "North Substation/Bay 3", "--rename", "North Substation/Bay 30"},
              "Renamed the asset North Substation/Bay 3 to North Substation/Bay 30.\n");
    expectRun(
        "asset", {"list", "North Substation/Bay 30"},
        "North Substation/Bay 30 | - | - | 0 | - | - | -\n"
        "North Substation/Bay 30/Feeder relay | relay | SN 4712 | 0 | - | - | never tested\n");
    // Four below it: Bay 30, its Feeder relay, Bay 4 and the CT.
    expectRun("asset", {"remove", "north substation"},
              "Removed the asset North Substation and 4 assets below it.\n");
    expectRun("asset", {"list"}, "");
}

TEST_P(AssetCommandsTest, AssignTakesIdsFiltersOrAllAndMovesOnlyWhenAsked) {
    saveDownload("a.bin", 0, 30, 8); // 1 Nov 00:10 .. 2 Nov 05:10
    ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);
    expectRun("asset", {"add", "North/Bay 1/Relay"}, "Added the asset North/Bay 1/Relay.\n");
    expectRun("asset", {"add", "North/Bay 2/Relay"}, "Added the asset North/Bay 2/Relay.\n");
    // All 30 IDs, newest first: all[0] is the newest test, all[29] the oldest.
    const QStringList all = ids({});
    ASSERT_EQ(all.size(), 30);

    struct Refused {
        QStringList arguments;
        QByteArray reason;
    };
    // Any error refuses the whole command: an ID of under 6 hex digits, an unknown ID even next to
    // a good one, --all with a filter, an unknown asset or an impossible date.
    const Refused refused[] = {
        {{"North/Bay 1/Relay"}, "say which tests"},
        {{"North/Bay 1/Relay", "--move"}, "say which tests"},
        {{"West", "--all"}, "no asset West"},
        {{"North/Bay 1/Relay", "--all", "--kind", "ct"}, "--all"},
        {{"North/Bay 1/Relay", "--test", "abcde"}, "6 or more hex digits"},
        {{"North/Bay 1/Relay", "--test", all[0], "--test", "ffffff0000"}, "no test has the ID"},
        {{"North/Bay 1/Relay", "--asset", "Nowhere"}, "no asset Nowhere"},
        {{"North/Bay 1/Relay", "--since", "2026-02-30"}, "--since"},
        {{}, "PATH"},
    };
    for (const Refused& r : refused) {
        expectRefused("assign", r.arguments, 1, r.reason);
    }
    EXPECT_EQ(ids({"--unassigned"}).size(), 30) << "a refused command changes nothing";

    // A 6-digit prefix is enough to name a test, and the asset path matches regardless of case.
    expectRun("assign", {"north/bay 1/relay", "--test", all[0].left(6), "--test", all[1]},
              "Assigned 2 tests to North/Bay 1/Relay.\n");
    // The CT tests of 2 November: tests 25, 27, 29.
    expectRun("assign", {"North/Bay 1/Relay", "--kind", "ct", "--since", "2026-11-02"},
              "Assigned 2 tests to North/Bay 1/Relay.\n1 test already belongs to North/Bay "
              "1/Relay.\n");
    // Six tests on or after that date: the 4 in Bay 1 stay there without --move, so only 2 are
    // assigned.
    expectRun("assign", {"North/Bay 2/Relay", "--since", "2026-11-02"},
              "Assigned 2 tests to North/Bay 2/Relay.\n"
              "4 tests already belong to North/Bay 1/Relay; --move moves them.\n");
    // With --move the 3 CT tests leave Bay 1, which keeps 1 test while Bay 2 now has 5.
    expectRun("assign", {"North/Bay 2/Relay", "--since", "2026-11-02", "--kind", "ct", "--move"},
              "Assigned 3 tests to North/Bay 2/Relay (3 of them moved from other assets).\n");
    // Bay 1 gains 4 unassigned tests and holds 5; 10 tests now have an asset.
    expectRun("assign", {"North/Bay 1/Relay", "--unassigned", "--limit", "4"},
              "Assigned 4 tests to North/Bay 1/Relay.\n");

    // history: the ID first, the asset last.
    const ProcessResult history = varne("history", {"--limit", "8"});
    const QStringList lines = nonEmptyLines(history.out);
    ASSERT_EQ(lines.size(), 8);
    // Counts the newest 8 tests by the asset each history line ends with.
    std::map<QString, int> perAsset;
    for (const QString& line : lines) {
        const auto match = kHistoryLine.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        ++perAsset[match.captured(2)];
    }
    EXPECT_EQ(perAsset,
              (std::map<QString, int>{{"North/Bay 1/Relay", 3}, {"North/Bay 2/Relay", 5}}));
    // An asset filter takes the assets below it and ignores case: North covers both bays' 10
    // tests, Bay 1 its 5, leaving 20 unassigned.
    EXPECT_EQ(ids({"--asset", "NORTH"}).size(), 10);
    EXPECT_EQ(ids({"--asset", "North/Bay 1"}).size(), 5);
    EXPECT_EQ(ids({"--unassigned"}).size(), 20);
    expectRefused("history", {"--asset", "North", "--unassigned"}, 1, "together");
    expectRefused("history", {"--asset", "Nowhere"}, 1, "no asset Nowhere");

    // Bay 2's 5 tests plus the oldest test, which had no asset.
    expectRun("unassign", {"--asset", "North/Bay 2", "--test", all[29]},
              "Unassigned 5 tests.\n1 test belonged to no asset.\n");
    expectRefused("unassign", {}, 1, "say which tests");
    // --all unassigns Bay 1's remaining 5, and the other 25 had none.
    expectRun("unassign", {"--all"}, "Unassigned 5 tests.\n25 tests belonged to no asset.\n");
    EXPECT_EQ(ids({"--unassigned"}).size(), 30);
}

TEST_P(AssetCommandsTest, NotesShowAndTheExportsCarryTheAssetAndTheNotes) {
    saveDownload("a.bin", 0, 6, 8);
    ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);
    expectRun("asset",
              {"add", "Harbour/Feeder 7 relay", "--kind", "relay", "--maker", "ACME", "--serial",
               "SN 9", "--interval", "24", "--notes", "Main protection"},
              "Added the asset Harbour/Feeder 7 relay.\n");
    const QStringList all = ids({});
    // Three of the six tests are CT tests.
    expectRun("assign", {"Harbour/Feeder 7 relay", "--kind", "ct"},
              "Assigned 3 tests to Harbour/Feeder 7 relay.\n");
    const QString ct = ids({"--kind", "ct", "--limit", "1"}).front();
    // The words after the ID are joined with spaces into one note, and a 7-digit prefix names the
    // test.
    expectRun("note", {ct.left(7), "Relay", "replaced", "after", "this", "test"},
              "Added a note to test " + ct.toUtf8() + ".\n");
    expectRun("note", {ct, "Checked again: fine"}, "Added a note to test " + ct.toUtf8() + ".\n");
    // A note needs text beyond spaces, and an ID that names no test is refused.
    expectRefused("note", {ct}, 1, "TEXT");
    expectRefused("note", {ct, "   "}, 1, "needs a text");
    expectRefused("note", {"0000000000", "text"}, 1, "no test has the ID");

    const ProcessResult show = varne("show", {ct});
    ASSERT_EQ(show.exitCode, 0) << show.err.constData();
    QString missing;
    EXPECT_TRUE(containsInOrder(normalisedLines(QString::fromUtf8(show.out)),
                                {"Test " + ct, "Kind: CT Test", "Tested at: 2026-11-01T05:10:00",
                                 "Asset: Harbour/Feeder 7 relay", "Report:", "CT Test",
                                 "2026-11-01 05:10:00", "Quantities:", "Downloads that held it:",
                                 "2026-12-01T08:00:00+01:00, port /dev/ttyUSB0, slot 5", "a.bin",
                                 "Notes:", "Relay replaced after this test", "Checked again: fine",
                                 "Assignment history:", ": no asset -> Harbour/Feeder 7 relay"},
                                missing))
        << "missing " << missing.toStdString() << " in\n"
        << show.out.constData();
    expectRefused("show", {}, 1, "ID");
    expectRefused("show", {"zzzzzz"}, 1, "no test ID");

    // harbour in lower case still selects the asset and the tests below it.
    const ProcessResult json = varne("export", {"--format", "json", "--asset", "harbour"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonArray tests = QJsonDocument::fromJson(json.out).array();
    ASSERT_EQ(tests.size(), 3);
    // Exports list tests newest first, so the newest CT test, with its notes, comes first.
    const QJsonObject newest = tests[0].toObject();
    EXPECT_EQ(newest["id"].toString(), ct);
    EXPECT_EQ(newest["asset"].toString(), "Harbour/Feeder 7 relay");
    const QJsonArray notes = newest["notes"].toArray();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0]["text"].toString(), "Relay replaced after this test");
    EXPECT_FALSE(notes[0]["user"].toString().isEmpty());
    // A note's time is written in UTC with a Z.
    EXPECT_TRUE(QRegularExpression("^2\\d{3}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(notes[1]["time"].toString())
                    .hasMatch());
    EXPECT_TRUE(tests[1]["notes"].toArray().isEmpty());

    const ProcessResult csv = varne("export", {"--format", "csv", "--unassigned"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    // Rows end in CRLF: a header row and one row for each of the 3 tests not assigned to Harbour.
    const QStringList rows = QString::fromUtf8(csv.out).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1].endsWith("," + all[1] + ",,,not assessed")) << rows[1].toStdString();

    const ProcessResult pdf =
        varne("export",
              {"--format", "pdf", "--asset", "Harbour/Feeder 7 relay", "--output", "harbour.pdf"});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err.constData();
    // The due date is the latest test plus the 24-month interval.
    EXPECT_TRUE(containsInOrder(
        normalisedLines(pdfText(path("harbour.pdf"))),
        {"Asset Harbour/Feeder 7 relay", "Kind relay", "Maker ACME", "Serial number SN 9",
         "Test interval 24 months", "Latest test 2026-11-01 (not assessed)",
         "Due counts from 2026-11-01", "Due 2028-11-01", "Asset notes Main protection",
         "Filters asset Harbour/Feeder 7 relay and the assets below it", "Records 3",
         "Made " + QDate::currentDate().toString(Qt::ISODate), "CT Test",
         "Relay replaced after this test", "Checked again: fine", "CT Test"},
        missing))
        << "missing " << missing.toStdString();
}

TEST_P(AssetCommandsTest, DueListsNeverTestedThenOverdueThenDueSoon) {
    saveDownload("a.bin", 0, 30, 8); // 1 and 2 November 2026
    ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);
    // Intervals are in months; Plant/No interval gets none and is never listed as due.
    for (const auto& [path, months] :
         {std::pair{"Plant/Never", "6"}, std::pair{"Plant/Old", "1"},
          std::pair{"Plant/Yearly", "12"}, std::pair{"Plant/Quarterly", "3"}}) {
        ASSERT_EQ(varne("asset", {"add", path, "--interval", months}).exitCode, 0);
    }
    ASSERT_EQ(varne("asset", {"add", "Plant/No interval"}).exitCode, 0);
    // Old gets the tests up to the first of the two days, Yearly the CT tests still free, and
    // Quarterly all that are left.
    ASSERT_EQ(varne("assign", {"Plant/Old", "--until", "2026-11-01"}).exitCode, 0);
    ASSERT_EQ(varne("assign", {"Plant/Yearly", "--kind", "ct"}).exitCode, 0);
    ASSERT_EQ(varne("assign", {"Plant/Quarterly", "--unassigned"}).exitCode, 0);

    // Never tested comes first, then overdue, then due soon, each with its due date, asset, latest
    // test and the day due counts from; Old is due one month after its latest test, Quarterly
    // three, and Yearly is not yet near.
    expectRun("due", {"--today", "2027-01-20"},
              "never tested | - | Plant/Never | - | -\n"
              "overdue | 2026-12-01 | Plant/Old | 2026-11-01 (not assessed) | 2026-11-01\n"
              "due | 2027-02-02 | Plant/Quarterly | 2026-11-02 (not assessed) | 2026-11-02\n");
    // Quarterly is due within the default window but not within 5 days, so --within counts days.
    expectRun("due", {"--today", "2027-01-20", "--within", "5"},
              "never tested | - | Plant/Never | - | -\n"
              "overdue | 2026-12-01 | Plant/Old | 2026-11-01 (not assessed) | 2026-11-01\n");
    // With today past every due date and a zero window, all three tested assets are overdue.
    expectRun("due", {"--today", "2027-11-03", "--within", "0"},
              "never tested | - | Plant/Never | - | -\n"
              "overdue | 2026-12-01 | Plant/Old | 2026-11-01 (not assessed) | 2026-11-01\n"
              "overdue | 2027-02-02 | Plant/Quarterly | 2026-11-02 (not assessed) | 2026-11-02\n"
              "overdue | 2027-11-02 | Plant/Yearly | 2026-11-02 (not assessed) | 2026-11-02\n");
    // An impossible or wrongly written date, a negative or non-numeric window or an extra argument
    // is refused with status 1 and no output.
    for (const QStringList& bad :
         {QStringList{"--today", "2027-02-30"}, QStringList{"--today", "20.1.2027"},
          QStringList{"--within", "-1"}, QStringList{"--within", "x"}, QStringList{"extra"}}) {
        const ProcessResult result = varne("due", bad);
        EXPECT_EQ(result.exitCode, 1) << bad.join(' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST_P(AssetCommandsTest, ImportAndGetAssignTheTestsOfNoAssetAndCheckTheAssetFirst) {
    saveDownload("a.bin", 0, 30, 8);
    // b.bin shares 10 tests with a.bin, as the import output below shows.
    saveDownload("b.bin", 20, 30, 9);
    // The asset is checked before anything is read or stored.
    expectRefused("import", {"--asset", "North/Relay", "a.bin"}, 1, "no asset North/Relay");
    // Only SQLite keeps the library in a file whose absence can be checked.
    if (GetParam() == Engine::SQLite) {
        EXPECT_FALSE(QFile::exists(libraryUrl())) << "a refused import makes no library";
    }
    expectRun("asset", {"add", "North/Relay"}, "Added the asset North/Relay.\n");
    expectRun("asset", {"add", "South/Relay"}, "Added the asset South/Relay.\n");
    expectRefused("import", {"--asset", "East", "a.bin"}, 1, "no asset East");
    EXPECT_TRUE(ids({}).isEmpty()) << "nothing imported";

    expectRun("import", {"--asset", "north/relay", "a.bin"},
              "a.bin: 30 tests, 30 new\nAssigned 30 tests to North/Relay.\n");
    // Only the 20 new tests are assigned; the 10 already with North/Relay are left where they are.
    expectRun("import", {"--asset", "South/Relay", "b.bin"},
              "b.bin: 30 tests, 20 new\nAssigned 20 tests to South/Relay.\n"
              "10 tests already belong to North/Relay and stay there.\n");

    SimulatorProcess simulator({"--no-pace"});
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    // The port file points the program at the simulator's device.
    writeFile(path("Configure/Varne_Com.txt"),
              "COMSTART\n" + simulator.devicePath().toLocal8Bit() + "\nCOMEND\n");
    const ProcessResult typo = varne("get", {"--no-open", "--asset", "Nort/Relay"});
    EXPECT_EQ(typo.exitCode, 1);
    EXPECT_TRUE(typo.err.contains("no asset Nort/Relay")) << typo.err.constData();
    // The asset is checked before the download starts, so no Varne_Report folder appears.
    EXPECT_FALSE(QDir(path("Varne_Report")).exists()) << "a mistyped asset costs no download";

    expectRun("asset", {"add", "Demo/Relay"}, "Added the asset Demo/Relay.\n");
    const ProcessResult got = varne("get", {"--no-open", "--asset", "demo/relay"});
    ASSERT_EQ(got.exitCode, 0) << got.err.constData();
    const auto counts =
        QRegularExpression("\nLibrary: (\\d+) tests in this download, (\\d+) new\\.\n"
                           "Assigned (\\d+) tests to Demo/Relay\\.\n$")
            .match(QString::fromUtf8(got.out));
    ASSERT_TRUE(counts.hasMatch()) << got.out.constData();
    // Every test of the download goes to Demo/Relay, and history under Demo finds that many.
    EXPECT_EQ(counts.captured(3), counts.captured(1));
    EXPECT_EQ(ids({"--asset", "Demo"}).size(), counts.captured(1).toInt());
    // A non-empty simulator log shows the program really talked to it.
    EXPECT_FALSE(simulator.stopAndTakeLog().isEmpty());
}

TEST_P(AssetCommandsTest, TwoProgramsAssigningAtOnceLoseNothing) {
    saveDownload("a.bin", 0, 30, 8);
    saveDownload("b.bin", 30, 30, 9);
    ASSERT_EQ(varne("import", {"a.bin", "b.bin"}).exitCode, 0);
    for (const char* asset : {"Left", "Right"}) {
        ASSERT_EQ(varne("asset", {"add", asset}).exitCode, 0);
    }
    // Each program moves every test to its asset, again and again, while the other does too.
    const QString script =
        QStringLiteral("for i in 1 2 3 4 5 6; do \"$0\" assign \"$1\" --all --move --library "
                       "\"$2\" || exit 1; done");
    QProcess left;
    QProcess right;
    for (auto& [process, asset] : {std::pair{&left, "Left"}, std::pair{&right, "Right"}}) {
        process->setWorkingDirectory(dir_.path());
        process->start("sh", {"-c", script, binaryPath("varne"), asset, libraryUrl()});
    }
    // Adds up the assign counts both programs printed, to compare with what the library kept.
    qlonglong reported = 0;
    for (QProcess* process : {&left, &right}) {
        // Each loop gets up to 60 s to finish.
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().constData();
        for (const QString& line : nonEmptyLines(process->readAllStandardOutput())) {
            const auto match = QRegularExpression("^Assigned (\\d+) tests? to").match(line);
            if (match.hasMatch()) {
                reported += match.captured(1).toLongLong();
            }
        }
    }

    // Every change told is kept, and each test's changes follow on from each other to where
    // the test is now.
    library::RecordLibrary library(location(), library::RecordLibrary::Access::Read);
    QSqlQuery changes(library.database());
    ASSERT_TRUE(changes.exec("SELECT record_id, from_path, to_path FROM assignment_changes "
                             "ORDER BY record_id, id"));
    std::map<qlonglong, QString> at;
    qlonglong kept = 0;
    while (changes.next()) {
        const qlonglong test = changes.value(0).toLongLong();
        const QString from = changes.value(1).isNull() ? "-" : changes.value(1).toString();
        EXPECT_EQ(from, at.count(test) ? at[test] : "-") << "test " << test;
        at[test] = changes.value(2).toString();
        ++kept;
    }
    // Every assignment a program reported is one kept row.
    EXPECT_EQ(kept, reported);
    EXPECT_GE(kept, 60) << "every test assigned at least once";
    QSqlQuery now(library.database());
    // Each test's current asset must be where its last change put it, and all 60 tests have one.
    ASSERT_TRUE(now.exec("SELECT s.record_id, a.path FROM assignments s JOIN assets a ON a.id = "
                         "s.asset_id"));
    int tests = 0;
    while (now.next()) {
        EXPECT_EQ(at[now.value(0).toLongLong()], now.value(1).toString());
        ++tests;
    }
    EXPECT_EQ(tests, 60);
}

// Each test runs once on SQLite and once on PostgreSQL, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, AssetCommandsTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
