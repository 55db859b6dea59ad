/*
 * Exercises the library command of the varne program (backup, check, upgrade and its refusals) on
 * SQLite and PostgreSQL libraries, running each command as a child process in the test folder.
 * Most tests first fill a library through the ordinary commands. They then either compare what
 * reading commands print on the library and on its backup, or change rows directly through a
 * RecordLibrary opened for editing and compare what library check reports. fill() has to run
 * before readings() is used, because the show reading needs the test identity that fill() stores
 * in moved_. The tests expect exit code 1 where arguments are refused and 5 where the library is
 * missing or found unsound.
 */
#include "LibraryCommandTest.h"
#include "library/AssetSummaries.h"
#include "library/RecordLibrary.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

class LibraryUpkeepTest : public LibraryCommandTest {
protected:
    // Runs a command on the fixture's library and returns its standard output as text. A nonzero
    // exit code records a failure without stopping the test, and the failure shows the command
    // line and the error output.
    QString run(const QString& command, const QStringList& arguments) {
        const ProcessResult result = varne(command, arguments);
        EXPECT_EQ(result.exitCode, 0)
            << command.toStdString() << " " << arguments.join(' ').toStdString() << ": "
            << result.err.constData();
        return QString::fromUtf8(result.out);
    }
    // Runs a command on another library file, such as a backup, by passing it with --library.
    // Unlike run, it leaves the exit code for the caller to check.
    ProcessResult varneOn(const QString& library, const QString& command,
                          const QStringList& arguments) {
        return runProgram(binaryPath("varne"),
                          QStringList{command, "--library", library} + arguments, dir_.path());
    }

    // Something in every table: 50 tests of two downloads, three assets, an expectation and
    // the verdicts and checks of its asset's tests, a test moved between assets, a note.
    void fill() {
        // Together the two downloads hold the 50 tests that the backup and check messages count.
        saveDownload("a.bin", 0, 30, 8);
        saveDownload("b.bin", 30, 20, 9);
        ASSERT_EQ(varne("import", {"a.bin", "b.bin"}).exitCode, 0);
        run("asset", {"add", "Plant/Relay", "--interval", "12", "--serial", "R-1"});
        run("asset", {"add", "Plant/CT", "--kind", "ct"});
        run("expect",
            {"Plant/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--max", "40A"});
        run("assign", {"Plant/Relay", "--kind", "pick up"});
        run("assign", {"Plant/CT", "--kind", "ct"});
        // The first line of history begins with the test's 10-character identity. Limiting to one
        // ct test picks a test just assigned to Plant/CT, which the next line moves to the relay,
        // so its history names both assets.
        moved_ = run("history", {"--kind", "ct", "--limit", "1"}).left(10);
        run("assign", {"Plant/Relay", "--test", moved_, "--move"});
        run("note", {moved_, "Moved to the relay's tests"});
    }

    // What the reading commands say of a library.
    std::vector<QStringList> readings() const {
        // Each entry is a command followed by its arguments; callers run front() as the command
        // and mid(1) as the arguments. The due reading gets a fixed --today so its output does not
        // depend on the clock.
        return {{"export", "--format", "json"},
                {"export", "--format", "csv"},
                {"asset", "list"},
                {"history"},
                {"history", "--verdict", "fail"},
                {"show", moved_},
                {"expect", "Plant/Relay", "--list"},
                {"due", "--today", "2027-10-25", "--within", "30"}};
    }

    // Finds backup temporaries (.varne-backup*) and companion files of the copy, such as
    // copy.sqlite-wal, including hidden ones. A backup that finished or was refused must leave
    // none of them.
    QStringList leftovers() const {
        return QDir(dir_.path())
            .entryList({".varne-backup*", "copy.sqlite-*"}, QDir::Hidden | QDir::Files);
    }

    // Identity of the ct test moved to the relay; empty until fill() sets it.
    QString moved_;
};

TEST_P(LibraryUpkeepTest, ABackupHoldsTheWholeLibraryAndOpensWithEveryCommand) {
    fill();
    const QString copy = path("copy.sqlite");
    // The 3 assets are Plant/Relay, Plant/CT and Plant, which the check test later finds by its
    // path.
    EXPECT_EQ(run("library", {"backup", "--output", "copy.sqlite"}).toStdString(),
              "Wrote a copy of the record library " + location().describe() + " to " +
                  copy.toStdString() + ": 50 tests, 3 assets.\n");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    // Each reading must print something on the library, so that two empty outputs cannot match,
    // and must print the same bytes on the copy.
    for (const QStringList& reading : readings()) {
        const ProcessResult original = varne(reading.front(), reading.mid(1));
        const ProcessResult copied = varneOn(copy, reading.front(), reading.mid(1));
        ASSERT_EQ(original.exitCode, 0) << original.err.constData();
        EXPECT_EQ(copied.exitCode, 0) << copied.err.constData();
        EXPECT_FALSE(original.out.isEmpty()) << reading.join(' ').toStdString();
        EXPECT_EQ(copied.out.toStdString(), original.out.toStdString())
            << reading.join(' ').toStdString();
    }
    const QString shown = QString::fromUtf8(varneOn(copy, "show", {moved_}).out);
    EXPECT_TRUE(shown.contains("Moved to the relay's tests")) << shown.toStdString();
    // Plant/CT is where the test was assigned before the move, so this shows that the copy keeps
    // the assignment's earlier history and not only the current assignment.
    EXPECT_TRUE(shown.contains("Plant/CT")) << "the assignment's history: " << shown.toStdString();
    const ProcessResult checked = varneOn(copy, "library", {"check"});
    EXPECT_EQ(checked.exitCode, 0) << checked.out.constData();

    // A file there already is never replaced.
    const QByteArray before = readFile(copy);
    const ProcessResult again = varne("library", {"backup", "--output", "copy.sqlite"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("is there already")) << again.err.constData();
    EXPECT_EQ(readFile(copy), before);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    // The copy is a library of its own: it takes changes, the library does not see them.
    EXPECT_EQ(varneOn(copy, "note", {moved_, "Read on the laptop"}).exitCode, 0);
    EXPECT_FALSE(run("show", {moved_}).contains("Read on the laptop"));
}

// A library an earlier program wrote lacks the summaries of its assets' tests: it reads the same
// without them, and its copy reads the same too (a PostgreSQL library's copy makes them from
// the rows it copied).
TEST_P(LibraryUpkeepTest, ALibraryWithoutTheSummariesOfItsAssetsTestsReadsAndCopiesTheSame) {
    fill();
    run("expect",
        {"Plant/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--max", "0.001A"});
    run("assess", {"--all"});
    const std::vector<QStringList> summaryReadings{
        {"due", "--today", "2027-10-25", "--within", "30"}, {"asset", "list"}};
    // Output of each summary reading while the summary tables still exist, to be compared after
    // they are dropped.
    std::vector<QByteArray> kept;
    for (const QStringList& reading : summaryReadings) {
        kept.push_back(run(reading.front(), reading.mid(1)).toUtf8());
    }
    ASSERT_TRUE(kept[0].contains("failed | ")) << kept[0].constData();
    {
        // The block closes the editing connection before any child process opens the library.
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
        QSqlQuery sql(library.database());
        // The index is dropped before the two summary tables, and each statement must succeed.
        for (const QString& drop :
             {QStringLiteral("DROP INDEX %1").arg(QLatin1String(library::kAssetSummariesIndex)),
              QStringLiteral("DROP TABLE asset_latest_tests"),
              QStringLiteral("DROP TABLE asset_kind_latest_tests")}) {
            ASSERT_TRUE(sql.exec(drop)) << sql.lastError().text().toStdString();
        }
    }
    // The backup is taken from the library without its summaries, so the copy has to be readable
    // without them too.
    run("library", {"backup", "--output", "copy.sqlite"});
    for (std::size_t i = 0; i < summaryReadings.size(); ++i) {
        const QStringList& reading = summaryReadings[i];
        // The library without its summaries must read exactly as it did with them.
        EXPECT_EQ(run(reading.front(), reading.mid(1)).toUtf8(), kept[i])
            << reading.join(' ').toStdString();
        const ProcessResult copied = varneOn(path("copy.sqlite"), reading.front(), reading.mid(1));
        EXPECT_EQ(copied.exitCode, 0) << copied.err.constData();
        EXPECT_EQ(copied.out, kept[i]) << "the copy: " << reading.join(' ').toStdString();
    }
    const ProcessResult checked = varneOn(path("copy.sqlite"), "library", {"check"});
    EXPECT_EQ(checked.exitCode, 0) << checked.out.constData();
}

TEST_P(LibraryUpkeepTest, ABackupWhileAnotherProgramAddsIsOneMomentOfTheLibrary) {
    QStringList downloads;
    for (int i = 0; i < 12; ++i) {
        // Twelve downloads of 20 tests each give the 240 tests counted on the last copy.
        downloads << saveDownload(QStringLiteral("d%1.bin").arg(i), i * 20, 20, 8 + i);
    }
    QProcess importing;
    importing.setWorkingDirectory(dir_.path());
    // The import runs as a separate process so that the backups below run while it writes.
    importing.start(binaryPath("varne"),
                    QStringList{"import", "--library", libraryUrl()} + downloads);
    ASSERT_TRUE(importing.waitForStarted());
    // Copies while the downloads go in, each in its own transaction.
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("copy%1.sqlite").arg(i);
        ProcessResult made = varne("library", {"backup", "--output", name});
        // Exit 5 with a pointer to varne import means the library did not exist yet; that attempt
        // is skipped rather than failed.
        if (made.exitCode == 5 && made.err.contains("varne import")) {
            continue; // the import had not made the library yet
        }
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        const ProcessResult history = varneOn(path(name), "history", {});
        EXPECT_EQ(history.exitCode, 0) << history.err.constData();
        // Each download goes in within its own transaction, so a copy of a single moment holds a
        // multiple of 20 tests. A copy taken partway through a download would show another count.
        EXPECT_EQ(nonEmptyLines(history.out).size() % 20, 0)
            << "whole downloads only: " << nonEmptyLines(history.out).size();
        EXPECT_EQ(varneOn(path(name), "library", {"check"}).exitCode, 0);
    }
    // Waits up to 60 seconds for the import to end.
    ASSERT_TRUE(importing.waitForFinished(60000));
    EXPECT_EQ(importing.exitCode(), 0) << importing.readAllStandardError().constData();
    run("library", {"backup", "--output", "last.sqlite"});
    EXPECT_EQ(nonEmptyLines(varneOn(path("last.sqlite"), "history", {}).out).size(), 240);
    // Tables of more rows than a batch of the copy (500) come whole.
    {
        // Opens the last copy directly as an SQLite file, read-only, to count its quantity rows.
        // More than 500 rows means the table spanned several batches of the copy.
        library::LibraryLocation copy;
        copy.file = path("last.sqlite").toStdString();
        library::RecordLibrary library(copy, library::RecordLibrary::Access::Read);
        QSqlQuery quantities(library.database());
        ASSERT_TRUE(quantities.exec("SELECT COUNT(*) FROM quantities") && quantities.next());
        EXPECT_GT(quantities.value(0).toLongLong(), 500);
    }
    // The export of the original must equal the export of the copy, byte for byte.
    const ProcessResult exported = varne("export", {"--format", "json"});
    ASSERT_EQ(exported.exitCode, 0);
    EXPECT_EQ(varneOn(path("last.sqlite"), "export", {"--format", "json"}).out.toStdString(),
              exported.out.toStdString());
}

TEST_P(LibraryUpkeepTest, CheckTellsEachKindOfRowThatDoesNotHoldTogetherWithItsCount) {
    fill();
    EXPECT_EQ(run("library", {"check"}).toStdString(),
              "The record library " + location().describe() + " is sound: 50 tests, 3 assets.\n");

    qlonglong ctAssignments = 0;
    qlonglong ctVerdicts = 0;
    qlonglong checks = 0;
    {
        // Rows changed behind the program's back, the engine's own references not enforced.
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
        QSqlQuery sql(library.database());
        ASSERT_TRUE(sql.exec(GetParam() == Engine::SQLite
                                 ? "PRAGMA foreign_keys = OFF"
                                 : "SET session_replication_role = replica"))
            << sql.lastError().text().toStdString();
        // Runs a query that returns a single number; a failed query records a failure.
        const auto count = [&sql](const char* query) {
            EXPECT_TRUE(sql.exec(query) && sql.next()) << query;
            return sql.value(0).toLongLong();
        };
        // These counts are taken before the changes so the test can predict the numbers in the
        // report.
        ctAssignments = count("SELECT COUNT(*) FROM assignments a JOIN assets s ON s.id = "
                              "a.asset_id WHERE s.path = 'Plant/CT'");
        ctVerdicts = count("SELECT COUNT(*) FROM verdicts v JOIN assets s ON s.id = v.asset_id "
                           "WHERE s.path = 'Plant/CT'");
        checks = count("SELECT COUNT(*) FROM checks");
        // Deleting Plant/CT orphans its assignments and verdicts, and deleting every check rule
        // orphans every check. Redating the first assignment and moving the verdict of the last
        // checked test onto Plant each make one more mismatch.
        for (const char* change :
             {"DELETE FROM assets WHERE path = 'Plant/CT'", "DELETE FROM check_rules",
              "UPDATE assignments SET tested_at = '1999-01-01T00:00:00' WHERE record_id = "
              "(SELECT MIN(record_id) FROM assignments)",
              "UPDATE verdicts SET asset_id = (SELECT id FROM assets WHERE path = 'Plant') "
              "WHERE record_id = (SELECT MAX(record_id) FROM checks)"}) {
            ASSERT_TRUE(sql.exec(change)) << change << ": " << sql.lastError().text().toStdString();
        }
    }
    // At least two of each keeps the plural wording of those lines fixed.
    ASSERT_GT(ctAssignments, 1);
    ASSERT_GT(checks, 1);
    std::string expected =
        std::to_string(ctAssignments) + " assignments name an asset that is not in the library\n";
    // Four problems always follow from the changes; a fifth appears only when Plant/CT had
    // verdicts. That line alone is worded in singular or plural by its count.
    int problems = 4;
    if (ctVerdicts > 0) {
        expected += std::to_string(ctVerdicts) +
                    (ctVerdicts == 1 ? " verdict names" : " verdicts name") +
                    " an asset that is not in the library\n";
        ++problems;
    }
    expected += std::to_string(checks) + " checks name a rule that is not in the library\n" +
                "1 assignment keeps a test time other than its test's\n" +
                "1 verdict is on an asset other than its test's\n" + "The record library " +
                location().describe() + " has " + std::to_string(problems) + " problems.\n";
    const ProcessResult found = varne("library", {"check"});
    EXPECT_EQ(found.exitCode, 5);
    EXPECT_EQ(found.out.toStdString(), expected);

    if (GetParam() == Engine::SQLite) {
        // An index that no longer matches its table: the engine's own check finds it.
        {
            library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
            QSqlQuery sql(library.database());
            // writable_schema allows the stored definition of records_by_heading to be rewritten
            // to a different column, so the index no longer matches its rows. SQLite's integrity
            // check then reports the index by name.
            ASSERT_TRUE(sql.exec("PRAGMA writable_schema = ON"));
            ASSERT_TRUE(sql.exec("UPDATE sqlite_master SET sql = replace(sql, 'heading_folded', "
                                 "'date_text') WHERE name = 'records_by_heading'"))
                << sql.lastError().text().toStdString();
        }
        const ProcessResult damaged = varne("library", {"check"});
        EXPECT_EQ(damaged.exitCode, 5);
        EXPECT_TRUE(damaged.out.contains("the engine's integrity check: ") &&
                    damaged.out.contains("records_by_heading"))
            << damaged.out.constData();
    }
}

// Counts of downloads broken by hand, one then two: check tells the tests that keep a count
// other than their downloads', and upgrade counts them again.
TEST_P(LibraryUpkeepTest, CheckTellsMiscountedDownloadsAndUpgradeCountsThemAgain) {
    fill();
    // c.bin overlaps the earlier downloads, so the total rises only to 60 and some tests now
    // belong to two downloads.
    saveDownload("c.bin", 40, 20, 10); // tests 40 .. 49 in a second download
    ASSERT_EQ(varne("import", {"c.bin"}).exitCode, 0);
    const std::string sound =
        "The record library " + location().describe() + " is sound: 60 tests, 3 assets.\n";
    ASSERT_EQ(run("library", {"check"}).toStdString(), sound);
    const struct {
        const char* change;
        std::string found;
    } breaks[] = {
        {"UPDATE records SET download_count = download_count + 5 WHERE id = (SELECT MIN(id) FROM "
         "records)",
         "1 test keeps a count of downloads other than its own"},
        {"UPDATE records SET download_count = 0 WHERE id = (SELECT MAX(id) FROM records)",
         "2 tests keep a count of downloads other than their own"},
    };
    for (const auto& broken : breaks) {
        {
            library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
            QSqlQuery sql(library.database());
            ASSERT_TRUE(sql.exec(broken.change)) << sql.lastError().text().toStdString();
        }
        const ProcessResult found = varne("library", {"check"});
        EXPECT_EQ(found.exitCode, 5);
        // Both broken tests are one kind of problem, so the report still counts 1 problem.
        EXPECT_EQ(found.out.toStdString(), broken.found +
                                               " (varne library upgrade counts them again)\n"
                                               "The record library " +
                                               location().describe() + " has 1 problem.\n");
    }
    // Upgrade recounts the downloads, after which check finds the library sound again.
    run("library", {"upgrade"});
    EXPECT_EQ(run("library", {"check"}).toStdString(), sound);
}

TEST_P(LibraryUpkeepTest, FailedAssetsReadTheSameWithoutTheIndexOfFailedVerdictsThatAWriterAdds) {
    fill();
    // Every pick-up test of the relay fails a rule no test meets.
    run("expect",
        {"Plant/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--max", "0.001A"});
    run("assess", {"--all"});
    const std::vector<QStringList> readingsOfFailures{
        {"due", "--today", "2027-10-25", "--within", "30"},
        {"asset", "list"},
        {"history", "--verdict", "fail"}};
    const auto read = [&] {
        std::vector<QString> out;
        for (const QStringList& reading : readingsOfFailures) {
            out.push_back(run(reading.front(), reading.mid(1)));
        }
        return out;
    };
    // Looks the index up by name in sqlite_master or pg_indexes; true only when exactly one entry
    // is found.
    const auto indexed = [&] {
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Read);
        QSqlQuery sql(library.database());
        EXPECT_TRUE(sql.exec(GetParam() == Engine::SQLite
                                 ? "SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                   "'verdicts_failed_by_asset'"
                                 : "SELECT COUNT(*) FROM pg_indexes WHERE indexname = "
                                   "'verdicts_failed_by_asset'") &&
                    sql.next())
            << sql.lastError().text().toStdString();
        return sql.value(0).toInt() == 1;
    };
    // The writing commands in fill and assess have already added the index.
    ASSERT_TRUE(indexed());
    const std::vector<QString> withIndex = read();
    // Requiring failures in due and a non-empty failed history keeps the comparisons below from
    // passing on empty output.
    ASSERT_TRUE(withIndex[0].contains("failed")) << withIndex[0].toStdString();
    ASSERT_FALSE(withIndex[2].isEmpty());
    {
        // A library written by an earlier program lacks the index.
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
        QSqlQuery sql(library.database());
        ASSERT_TRUE(sql.exec("DROP INDEX verdicts_failed_by_asset"))
            << sql.lastError().text().toStdString();
    }
    ASSERT_FALSE(indexed());
    // Without the index the failures must read the same; upgrade then has to add the index back,
    // with the output unchanged.
    EXPECT_EQ(read(), withIndex);
    run("library", {"upgrade"});
    EXPECT_TRUE(indexed());
    EXPECT_EQ(read(), withIndex);
}

TEST_P(LibraryUpkeepTest, TheLibraryCommandRefusesWhatItCannotDo) {
    struct Case {
        QStringList arguments;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "an action is needed"},
        {{"mend"}, "unknown action 'mend'"},
        {{"backup"}, "needs --output FILE"},
        {{"backup", "--output", "-"}, "the copy is an SQLite file"},
        {{"check", "--output", "x.sqlite"}, "--output goes with library backup only"},
        {{"check", "extra"}, "unexpected argument 'extra'"},
    };
    // Each refused use must exit with 1 and name its reason on standard error.
    for (const Case& c : cases) {
        const ProcessResult result = varne("library", c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.reason)) << result.err.constData();
    }
    // Nothing has been imported yet, so there is no library; check exits with 5 and points to
    // varne import.
    const ProcessResult missing = varne("library", {"check"});
    EXPECT_EQ(missing.exitCode, 5);
    EXPECT_TRUE(missing.err.contains("varne import"))
        << "not made yet: " << missing.err.constData();
}

// Runs every test once per engine, with the test names taken from engineName.
INSTANTIATE_TEST_SUITE_P(Engines, LibraryUpkeepTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
