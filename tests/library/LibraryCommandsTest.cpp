/*
 * Runs varne's import, history, export and get commands as separate processes against a library on
 * each engine. The tests check the printed text, the counts and the exit status. The downloads
 * overlap by design so that counts can be worked out by hand: tests 0..29 and tests 5..34 make 35
 * tests. The failure cases expect status 1 for bad arguments or output that cannot be written, and
 * status 5 for a library that cannot be used. They also expect the library and any earlier file to
 * stay byte for byte as they were.
 */
#include "LibraryCommandTest.h"
#include "library/RecordLibrary.h"
#include "support/DemoReport.h"
#include "support/PostgresServer.h"
#include "support/ProcessRunner.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

using test::expectedDemoTextReport;

class LibraryCommandsTest : public LibraryCommandTest {};

TEST_P(LibraryCommandsTest, ImportCountsTestsAndNewTestsAndAddsADownloadOnce) {
    saveDownload("a.bin", 0, 30, 8);
    // b.bin holds tests 5..34. Tests 5..29 are already in a.bin, so only 30..34 are new.
    saveDownload("b.bin", 5, 30, 9);
    const ProcessResult first = varne("import", {"a.bin", "b.bin"});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_EQ(first.out, "a.bin: 30 tests, 30 new\nb.bin: 30 tests, 5 new\n");

    // The same file with the same sidecar is the same download, so nothing is added and the note
    // says so.
    const ProcessResult again = varne("import", {"a.bin"});
    ASSERT_EQ(again.exitCode, 0) << again.err.constData();
    EXPECT_EQ(again.out, "a.bin: 30 tests, 0 new (this download is already in the library)\n");

    // Without its sidecar the file is another download (its modification time), same tests.
    QFile::remove(path("a.json"));
    // Without the sidecar the download's time differs, so this counts as a new download. All 30 of
    // its tests are known, and no "already" note is printed.
    const ProcessResult bare = varne("import", {"a.bin"});
    EXPECT_EQ(bare.out, "a.bin: 30 tests, 0 new\n");

    const ProcessResult history = varne("history", {});
    ASSERT_EQ(history.exitCode, 0) << history.err.constData();
    const QStringList lines = nonEmptyLines(history.out);
    // Tests 0..34, one line each.
    ASSERT_EQ(lines.size(), 35);
    // Each line starts with the test's ID and its verdict.
    const QRegularExpression id("^[0-9a-f]{10} \\| not assessed \\| ");
    // The newest is test 34: day 1 + 34 / 24 = 2, hour 34 % 24 = 10, and even, so Pick Up. The
    // oldest is test 0, on 1 November at 00:10.
    EXPECT_TRUE(QString(lines.front()).remove(id).startsWith("2026-11-02 10:10:00 | Pick Up"))
        << qPrintable(lines.front());
    EXPECT_TRUE(QString(lines.back()).remove(id).startsWith("2026-11-01 00:10:00 | Pick Up"))
        << qPrintable(lines.back());
}

TEST_P(LibraryCommandsTest, HistoryFiltersByDayKindNewnessAndCount) {
    saveDownload("a.bin", 0, 30, 8);  // 1 Nov 00:10 .. 2 Nov 05:10
    // Together these make tests 0..49, 50 in all.
    saveDownload("b.bin", 20, 30, 9); // .. 3 Nov 01:10: 20 new
    ASSERT_EQ(varne("import", {"b.bin", "a.bin"}).exitCode, 0);
    // The download added last is a, whatever the times of the two: 20 of its tests are new.
    struct Case {
        QStringList options;
        int lines;
    };
    // --since 2026-11-02 keeps tests 24..49, which is 26. --until 2026-11-01 keeps 0..23, which is
    // 24. --kind is case-insensitive and matches the 25 odd tests. Pick Up tests on 1 November are
    // the 12 even tests in 0..23. --new keeps tests 0..19 of a. No test was done in December.
    const Case cases[] = {
        {{}, 50},
        {{"--since", "2026-11-02"}, 26},
        {{"--until", "2026-11-01"}, 24},
        {{"--since", "2026-11-02", "--until", "2026-11-02"}, 24},
        {{"--kind", "ct TEST"}, 25},
        {{"--kind", "pick", "--until", "2026-11-01"}, 12},
        {{"--new"}, 20},
        {{"--new", "--kind", "Ct", "--limit", "4"}, 4},
        {{"--since", "2026-12-01"}, 0},
    };
    for (const Case& c : cases) {
        const ProcessResult result = varne("history", c.options);
        ASSERT_EQ(result.exitCode, 0)
            << c.options.join(' ').toStdString() << result.err.constData();
        EXPECT_EQ(nonEmptyLines(result.out).size(), c.lines) << c.options.join(' ').toStdString();
    }
    // The heading as history prints it (its lines joined by a blank, after the ID, the verdict
    // and the date) finds the test.
    const QString newest = nonEmptyLines(varne("history", {"--limit", "1"}).out).value(0);
    // The fields are ID, verdict, date and heading, so section 3 is the heading.
    const QString heading = newest.section(" | ", 3, 3);
    // A blank inside the heading shows that its lines were joined.
    ASSERT_TRUE(heading.contains(' ')) << newest.toStdString();
    const ProcessResult byHeading = varne("history", {"--kind", heading});
    EXPECT_EQ(nonEmptyLines(byHeading.out).value(0), newest) << byHeading.err.constData();

    // These are a month 13, a date not in ISO form, a --since after the --until, a zero limit, a
    // limit that is not a number, and an extra word. Each must fail with nothing on standard
    // output.
    for (const QStringList& bad :
         {QStringList{"--since", "2026-13-01"}, QStringList{"--until", "1.11.2026"},
          QStringList{"--since", "2026-11-03", "--until", "2026-11-02"},
          QStringList{"--limit", "0"}, QStringList{"--limit", "x"}, QStringList{"extra"}}) {
        const ProcessResult result = varne("history", bad);
        EXPECT_EQ(result.exitCode, 1) << bad.join(' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST_P(LibraryCommandsTest, ExportWritesTheSelectionAsJsonOrCsv) {
    saveDownload("a.bin", 0, 30, 8);
    saveDownload("b.bin", 5, 30, 9);
    ASSERT_EQ(varne("import", {"a.bin", "b.bin"}).exitCode, 0);

    const ProcessResult json = varne("export", {"--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    QJsonParseError error;
    const QJsonArray all = QJsonDocument::fromJson(json.out, &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(error.errorString());
    ASSERT_EQ(all.size(), 35);
    const QJsonObject newest = all.first().toObject();
    // Test 34 was done on 2 November at 10:10. Its time is written with no zone.
    EXPECT_EQ(newest["tested_at"].toString(), "2026-11-02T10:10:00");
    EXPECT_EQ(newest["kind"].toString(), "Pick Up");
    EXPECT_EQ(newest["type"].toInt(), 0);
    EXPECT_EQ(newest["fingerprint"].toString().size(), 64);
    EXPECT_FALSE(newest["quantities"].toArray().isEmpty());
    // Download times in UTC, the test's time as the tester keeps it (its local time, no zone).
    EXPECT_EQ(newest["downloads"].toArray(), QJsonArray{"2026-12-01T08:00:00Z"});
    // The export is newest first, so index 29 is test 34 − 29 = 5.
    const QJsonObject shared = all[29].toObject(); // test 5, in both downloads
    EXPECT_EQ(shared["tested_at"].toString(), "2026-11-01T05:10:00");
    // a's sidecar says 08:00+01:00 and b's says 09:00+01:00, in UTC 07:00Z and 08:00Z, earliest
    // first.
    EXPECT_EQ(shared["downloads"].toArray(),
              (QJsonArray{"2026-12-01T07:00:00Z", "2026-12-01T08:00:00Z"}));

    const ProcessResult ct = varne(
        "export", {"--format", "json", "--kind", "ct", "--since", "2026-11-02", "--limit", "3"});
    ASSERT_EQ(ct.exitCode, 0) << ct.err.constData();
    const QJsonArray some = QJsonDocument::fromJson(ct.out).array();
    ASSERT_EQ(some.size(), 3);
    for (const auto& test : some) {
        EXPECT_EQ(test.toObject()["kind"].toString(), "CT Test");
    }

    // The export does not create directories, so the test makes "out" first.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("out")); // an output makes no directory
    const ProcessResult csv = varne("export", {"--format", "csv", "--output", "out/tests.csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    EXPECT_TRUE(csv.out.isEmpty());
    const QList<QByteArray> rows = readFile(path("out/tests.csv")).split('\n');
    // 37 = 1 header row + 35 tests + 1 empty piece after the final newline. The "\r" shows that
    // rows end in CRLF.
    ASSERT_EQ(rows.size(), 37) << "a header, 35 tests, and the end of the last line";
    EXPECT_EQ(rows[0], "fingerprint,tested_at,kind,subkind,heading,result,first_download,"
                       "last_download,id,asset,notes,verdict\r");
    // Row k holds test 35 − k, so row 30 is test 5, with its first and last download side by side.
    EXPECT_TRUE(rows[30].contains(",2026-12-01T07:00:00Z,2026-12-01T08:00:00Z,"))
        << rows[30].constData();

    // A file that cannot be written is told, and the earlier export stays whole.
    const ProcessResult blocked =
        varne("export", {"--format", "csv", "--output", "out/tests.csv/inside"});
    // The output path lies under a file, so it cannot be created. The earlier export keeps its 36
    // newlines.
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_FALSE(blocked.err.isEmpty());
    EXPECT_EQ(readFile(path("out/tests.csv")).count('\n'), 36);
    // These are no --format at all, an unknown format, and a --kind with no value.
    for (const QStringList& bad : {QStringList{}, QStringList{"--format", "xml"},
                                   QStringList{"--format", "csv", "--kind"}}) {
        EXPECT_EQ(varne("export", bad).exitCode, 1) << bad.join(' ').toStdString();
    }
}

TEST_P(LibraryCommandsTest, TwoProgramsImportingAtOnceLoseAndDuplicateNothing) {
    // Twelve downloads, each sharing 25 tests with the one before: 85 tests in all.
    QStringList files;
    for (int k = 0; k < 12; ++k) {
        // Download k holds tests 5k..5k+29, so d11 ends at test 84 and the 12 downloads hold 85
        // tests.
        files << saveDownload(QStringLiteral("d%1.bin").arg(k), 5 * k, 30, 8 + k);
    }
    QStringList reversed(files.rbegin(), files.rend());
    QProcess one;
    QProcess other;
    // Both processes start before either is waited on, so the two imports of the same files in
    // opposite orders overlap.
    for (auto& [process, order] : {std::pair{&one, files}, std::pair{&other, reversed}}) {
        process->setWorkingDirectory(dir_.path());
        process->start(binaryPath("varne"),
                       QStringList{"import", "--library", libraryUrl()} + order);
    }
    int newTests = 0;
    int alreadyAdded = 0;
    for (QProcess* process : {&one, &other}) {
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().constData();
        for (const QString& line : nonEmptyLines(process->readAllStandardOutput())) {
            const auto match = QRegularExpression(": 30 tests, (\\d+) new").match(line);
            ASSERT_TRUE(match.hasMatch()) << line.toStdString();
            // Summed over both processes, each test must be counted new by exactly one of them.
            newTests += match.captured(1).toInt();
            // Each file is imported twice, and exactly one of the two imports must report it as
            // already added: 12 notes in all.
            alreadyAdded += line.contains("already") ? 1 : 0;
        }
    }
    EXPECT_EQ(newTests, 85) << "each test counted new exactly once";
    EXPECT_EQ(alreadyAdded, 12) << "each download added exactly once";
    EXPECT_EQ(nonEmptyLines(varne("history", {}).out).size(), 85);
}

TEST_P(LibraryCommandsTest, ALibraryThatCannotBeUsedGivesStatus5AndStaysAsItWas) {
    saveDownload("a.bin", 0, 3, 8);
    const ProcessResult missing = varne("history", {});
    // No library exists yet, so reading fails with status 5.
    EXPECT_EQ(missing.exitCode, 5);
    EXPECT_FALSE(missing.err.isEmpty());
    if (GetParam() == Engine::SQLite) {
        EXPECT_FALSE(QFile::exists(libraryUrl())) << "reading never creates a library";
    }

    ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);
    {
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Write);
        // A schema version above the program's makes the library look newer. Every command must
        // then refuse with status 5 and say so.
        ASSERT_TRUE(QSqlQuery(library.database()).exec("UPDATE schema_version SET version = 7"));
    }
    // A byte copy of the SQLite file, so the test can show the refused commands left it unchanged.
    const QByteArray before = GetParam() == Engine::SQLite ? readFile(libraryUrl()) : QByteArray();
    for (const QString command : {"import", "history", "export"}) {
        const ProcessResult newer =
            varne(command, command == "import"   ? QStringList{"a.bin"}
                           : command == "export" ? QStringList{"--format", "csv"}
                                                 : QStringList{});
        EXPECT_EQ(newer.exitCode, 5) << command.toStdString();
        EXPECT_TRUE(newer.err.contains("newer")) << newer.err.constData();
    }
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(readFile(libraryUrl()), before);
        // 4096 bytes of 'x' are not a SQLite database. The import must fail with status 5 and
        // leave the file exactly as it was.
        writeFile(path("foreign.sqlite"), QByteArray(4096, 'x'));
        const ProcessResult damaged =
            runProgram(binaryPath("varne"),
                       {"import", "--library", path("foreign.sqlite"), "a.bin"}, dir_.path());
        EXPECT_EQ(damaged.exitCode, 5) << damaged.err.constData();
        EXPECT_EQ(readFile(path("foreign.sqlite")), QByteArray(4096, 'x'));
        return;
    }
    PostgresServer& server = PostgresServer::instance();
    // These are a wrong password, no password, and a database that does not exist. The error text
    // must never contain the password "wrong".
    for (const QString& url : {server.url(PostgresServer::kPasswordUser, "wrong", "postgres"),
                               server.url(PostgresServer::kPasswordUser, {}, "postgres"),
                               server.url("postgres", {}, "no_such_database")}) {
        const ProcessResult refused =
            runProgram(binaryPath("varne"), {"import", "--library", url, "a.bin"}, dir_.path());
        EXPECT_EQ(refused.exitCode, 5) << url.toStdString() << refused.err.constData();
        EXPECT_FALSE(refused.err.contains("wrong")) << "the password is never shown";
    }
}

TEST_P(LibraryCommandsTest, GetAddsEachDownloadAndImportingItsArchiveAddsNothing) {
    SimulatorProcess simulator({"--no-pace"});
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    // This points get at the simulator's device.
    writeFile(path("Configure/Varne_Com.txt"),
              "COMSTART\n" + simulator.devicePath().toLocal8Bit() + "\nCOMEND\n");

    const ProcessResult first = varne("get", {"--no-open"});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    // get's last line reports the tests in the download and how many were new. On the first run
    // all of them are new.
    const auto line =
        QRegularExpression("\nLibrary: (\\d+) tests in this download, (\\d+) new\\.\n$")
            .match(QString::fromUtf8(first.out));
    ASSERT_TRUE(line.hasMatch()) << first.out.constData();
    const QString tests = line.captured(1);
    EXPECT_GT(tests.toInt(), 0);
    EXPECT_EQ(line.captured(2), tests);

    const ProcessResult second = varne("get", {"--no-open"});
    ASSERT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_TRUE(
        second.out.endsWith("Library: " + tests.toUtf8() + " tests in this download, 0 new.\n"))
        << second.out.constData();

    // Each get keeps its raw download here, so two gets leave two files.
    QStringList raw;
    for (const QString& name : QDir(path("Varne_Report/raw")).entryList({"*.bin"}, QDir::Files)) {
        raw << "Varne_Report/raw/" + name;
    }
    ASSERT_EQ(raw.size(), 2);
    const ProcessResult imported = varne("import", raw);
    ASSERT_EQ(imported.exitCode, 0) << imported.err.constData();
    EXPECT_EQ(imported.out.count("0 new (this download is already in the library)"), 2)
        << imported.out.constData();
    EXPECT_EQ(nonEmptyLines(varne("history", {}).out).size(), tests.toInt());

    if (GetParam() == Engine::SQLite) {
        // A library that cannot be written: the report stands, exit 0, the user told.
        writeFile(libraryUrl(), QByteArray(2048, 'x'));
        QFile::remove(path("Varne_Report/Varne_Report.txt"));
        const ProcessResult damaged = varne("get", {"--no-open"});
        EXPECT_EQ(damaged.exitCode, 0) << damaged.err.constData();
        EXPECT_FALSE(damaged.out.contains("Library:"));
        EXPECT_TRUE(damaged.err.contains("record library")) << damaged.err.constData();
        EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), expectedDemoTextReport());
        EXPECT_EQ(readFile(libraryUrl()), QByteArray(2048, 'x'));
    }
}

// Every command that prints its result fails when standard output cannot take it, and says
// why; what it did besides stands.
TEST_P(LibraryCommandsTest, ACommandWhoseOutputCannotBeWrittenFailsWithTheReason) {
    if (GetParam() != Engine::SQLite) {
        GTEST_SKIP() << "standard output does not depend on the engine";
    }
    SimulatorProcess simulator({"--no-pace"});
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    writeFile(path("Configure/Varne_Com.txt"),
              "COMSTART\n" + simulator.devicePath().toLocal8Bit() + "\nCOMEND\n");
    saveDownload("a.bin", 0, 30, 8);
    saveDownload("b.bin", 5, 30, 9);
    ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);

    const QString library = libraryUrl();
    const QStringList cases[] = {
        {"history", "--library", library},
        {"history", "--library", library, "--kind", "ct", "--limit", "2"},
        {"import", "--library", library, "b.bin"},
        {"export", "--library", library, "--format", "json"},
        {"export", "--library", library, "--format", "csv"},
        {"get", "--library", library, "--no-open"},
        {"render", "--output", path("again.txt"), "a.bin"},
        {"ports"},
        {"simulate", "--no-pace"}, // nobody could learn its device: it ends at once
        {"history", "--help"},
        {"--version"},
        {"--help"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        // Every write to /dev/full fails with ENOSPC, which is the "No space left on device" the
        // test expects.
        process.setStandardOutputFile("/dev/full");
        process.start(binaryPath("varne"), arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // The status is 1 even for --help and --version, whose only work is to print.
        EXPECT_EQ(process.exitCode(), 1);
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(err.contains(": cannot write standard output: No space left on device\n"))
            << err.constData();
    }
    // The download was added all the same, and the report written.
    EXPECT_EQ(varne("import", {"b.bin"}).out,
              "b.bin: 30 tests, 0 new (this download is already in the library)\n");
    // The get case wrote its report even though its output failed.
    EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), expectedDemoTextReport());
}

// The whole suite runs once against SQLite and once against PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, LibraryCommandsTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
