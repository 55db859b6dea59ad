/*
 * Checks that an SQLite library in a folder the program may not write is read as it is: reading
 * commands print what they print on a writable folder. Changes are refused with exit 5 and "is
 * read-only", a backup elsewhere works, and nothing appears beside the library. ReadOnlyFolder
 * provides the unwritable folder, and each test is skipped where it cannot. A second fixture does
 * the same for PostgreSQL through a session made read-only by PGOPTIONS.
 */
#include "LibraryCommandTest.h"
#include "library/RecordLibrary.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>

namespace varne::test {
namespace {

// An SQLite library in a folder the program may not write: a colleague's share, an archive
// disk. The superuser meets one through a read-only mount (see ReadOnlyFolder).
class ReadOnlyLibraryTest : public LibraryCommandTest {
protected:
    // The base setup runs first. The test is then skipped, with the reason ReadOnlyFolder gives,
    // when no read-only folder can be had.
    void SetUp() override {
        LibraryCommandTest::SetUp();
        if (const QString reason = ReadOnlyFolder::unavailableReason(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
    }

    // For an SQLite library the URL is a file path, so this is the folder that holds the library.
    QString folder() const { return QFileInfo(libraryUrl()).path(); }

    // Runs the program with the library's folder made read-only; the fixture's library is used
    // when none is given.
    ProcessResult readOnly(const QString& command, const QStringList& arguments,
                           const QString& library = {}) {
        const QString location = library.isEmpty() ? libraryUrl() : library;
        return ReadOnlyFolder::run(QFileInfo(location).path(), binaryPath("varne"),
                                   QStringList{command, "--library", location} + arguments,
                                   dir_.path());
    }

    QString run(const QString& command, const QStringList& arguments) {
        const ProcessResult result = varne(command, arguments);
        EXPECT_EQ(result.exitCode, 0)
            << command.toStdString() << " " << arguments.join(' ').toStdString() << ": "
            << result.err.constData();
        return QString::fromUtf8(result.out);
    }

    static QStringList filesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }

    void fill() {
        saveDownload("a.bin", 0, 30, 8);
        ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);
        run("asset", {"add", "Plant/Relay", "--interval", "12"});
        run("expect",
            {"Plant/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--max", "20A"});
        run("assign", {"Plant/Relay", "--kind", "pick up"});
        // The first 10 characters of history are the identity of its first test.
        test_ = run("history", {"--limit", "1"}).left(10);
        run("note", {test_, "Read from the share"});
    }

    std::vector<QStringList> readings() const {
        return {{"history"},
                {"history", "--verdict", "fail"},
                {"show", test_},
                {"export", "--format", "json"},
                {"asset", "list"},
                {"expect", "Plant/Relay", "--list"},
                {"due", "--today", "2027-12-01"},
                {"library", "check"}};
    }

    QByteArray historyOf(const QString& library) {
        return runProgram(binaryPath("varne"), {"history", "--library", library}, dir_.path()).out;
    }

    QString test_;
};

TEST_P(ReadOnlyLibraryTest, ReadingCommandsReadItAsItIsAndChangesAreRefusedAsReadOnly) {
    fill();
    for (const bool writeAheadLog : {true, false}) {
        SCOPED_TRACE(writeAheadLog ? "write-ahead log, as writers leave it"
                                   : "rollback journal, as an earlier copy may be");
        if (!writeAheadLog) {
            // The journal mode is stored in the file, so switching to DELETE removes the
            // write-ahead log and leaves the library as the only file in its folder.
            library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
            ASSERT_TRUE(QSqlQuery(library.database()).exec("PRAGMA journal_mode = DELETE"));
        }
        const QStringList files = filesIn(folder());
        ASSERT_EQ(files, QStringList{"records.sqlite"});
        const QByteArray bytes = readFile(libraryUrl());

        std::map<QString, QByteArray> expected;
        // Expected output comes from ordinary runs on the writable folder, keyed by the joined
        // command line.
        for (const QStringList& reading : readings()) {
            const ProcessResult result = varne(reading.front(), reading.mid(1));
            ASSERT_EQ(result.exitCode, 0) << result.err.constData();
            expected[reading.join(' ')] = result.out;
        }
        // Ordinary reads must leave no log or shared-memory file behind either.
        EXPECT_EQ(filesIn(folder()), files) << "reading where it may write leaves nothing beside";

        for (const QStringList& reading : readings()) {
            const ProcessResult result = readOnly(reading.front(), reading.mid(1));
            EXPECT_EQ(result.exitCode, 0)
                << reading.join(' ').toStdString() << ": " << result.err.constData();
            EXPECT_EQ(result.out.toStdString(), expected[reading.join(' ')].toStdString())
                << reading.join(' ').toStdString();
        }
        for (const QStringList& change :
             {QStringList{"asset", "add", "Plant/Meter"}, QStringList{"note", test_, "Later"},
              QStringList{"import", "a.bin"}, QStringList{"assign", "Plant/Relay", "--kind", "ct"},
              QStringList{"assess", "--all"}, QStringList{"library", "upgrade"}}) {
            const ProcessResult result = readOnly(change.front(), change.mid(1));
            EXPECT_EQ(result.exitCode, 5) << change.join(' ').toStdString();
            EXPECT_TRUE(result.err.contains("is read-only")) << result.err.constData();
        }
        const ProcessResult backup =
            readOnly("library", {"backup", "--output", path("copy.sqlite")});
        EXPECT_EQ(backup.exitCode, 0) << backup.err.constData();
        EXPECT_EQ(historyOf(path("copy.sqlite")), expected["history"]);
        QFile::remove(path("copy.sqlite"));

        // A copy that cannot be written where it was asked for is told, and nothing is left.
        const ProcessResult refused =
            readOnly("library", {"backup", "--output", folder() + "/copy.sqlite"});
        EXPECT_EQ(refused.exitCode, 5);
        EXPECT_TRUE(refused.err.contains("cannot be written")) << refused.err.constData();

        EXPECT_EQ(filesIn(folder()), files) << "nothing left beside the library";
        EXPECT_EQ(readFile(libraryUrl()), bytes) << "the library changed";
    }
}

TEST_P(ReadOnlyLibraryTest, ChangesInTheLogOfAWriterAreReadAndALogWithoutItsMemoryIsRefused) {
    fill();
    // A program that has the library open keeps its log and shared memory beside it.
    library::RecordLibrary keeper(location(), library::RecordLibrary::Access::Read);
    run("note", {test_, "Only in the log so far"});
    const QStringList files = filesIn(folder());
    ASSERT_EQ(files, (QStringList{"records.sqlite", "records.sqlite-shm", "records.sqlite-wal"}));
    ASSERT_GT(QFileInfo(libraryUrl() + "-wal").size(), 0);

    // Even with its folder read-only, the reader must see the note that so far exists only in the
    // log.
    const ProcessResult shown = readOnly("show", {test_});
    EXPECT_EQ(shown.exitCode, 0) << shown.err.constData();
    EXPECT_TRUE(shown.out.contains("Only in the log so far")) << shown.out.constData();
    EXPECT_EQ(filesIn(folder()), files);

    // The library and its log copied without the shared memory: read read-only, the log would
    // be left out; the reader says so instead of showing the library without it.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("stray"));
    ASSERT_TRUE(QFile::copy(libraryUrl(), path("stray/records.sqlite")));
    ASSERT_TRUE(QFile::copy(libraryUrl() + "-wal", path("stray/records.sqlite-wal")));
    const ProcessResult stray = readOnly("show", {test_}, path("stray/records.sqlite"));
    EXPECT_EQ(stray.exitCode, 5);
    EXPECT_TRUE(stray.err.contains("write-ahead log")) << stray.err.constData();
    EXPECT_TRUE(stray.out.isEmpty()) << stray.out.constData();
}

// Runs on SQLite only, the one engine that keeps a library in a folder.
INSTANTIATE_TEST_SUITE_P(Engines, ReadOnlyLibraryTest, testing::Values(Engine::SQLite), engineName);

// A PostgreSQL library read in a read-only session (a standby server, a session or role made
// read-only by its administrator).
class ReadOnlySessionTest : public LibraryCommandTest {};

TEST_P(ReadOnlySessionTest, ReadingWorksAndChangesAreRefusedAsReadOnly) {
    saveDownload("a.bin", 0, 30, 8);
    ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);
    ASSERT_EQ(varne("asset", {"add", "Plant/Relay"}).exitCode, 0);
    const QByteArray history = varne("history", {}).out;
    const QString test = QString::fromUtf8(history.left(10));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PGOPTIONS makes every transaction of the child's session read-only.
    environment.insert("PGOPTIONS", "-c default_transaction_read_only=on");
    const auto readOnly = [&](const QStringList& arguments) {
        return runProgram(binaryPath("varne"), arguments + QStringList{"--library", libraryUrl()},
                          dir_.path(), environment);
    };
    const ProcessResult read = readOnly({"history"});
    EXPECT_EQ(read.exitCode, 0) << read.err.constData();
    EXPECT_EQ(read.out, history);
    EXPECT_EQ(readOnly({"asset", "list"}).exitCode, 0);
    for (const QStringList& change :
         {QStringList{"asset", "add", "Plant/Meter"}, QStringList{"note", test, "Later"},
          QStringList{"import", "a.bin"}}) {
        const ProcessResult result = readOnly(change);
        EXPECT_EQ(result.exitCode, 5) << change.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains("is read-only")) << result.err.constData();
    }
    // The library must read the same afterwards, so none of the refused changes went in.
    EXPECT_EQ(varne("history", {}).out, history);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReadOnlySessionTest, testing::Values(Engine::PostgreSQL),
                         engineName);

} // namespace
} // namespace varne::test
