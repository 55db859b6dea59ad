/*
 * Tests the move of a library from schema version 1 to the current version on each engine. A
 * fixture builds a version-1 library by passing 1 as the third RecordLibrary argument, and keeps
 * its row counts and its every row as snapshots. The tests compare the library with these
 * snapshots after refused read-only opens, after an Edit-mode upgrade and after a migration that
 * fails. Further tests check a version-1 program refusing a migrated library and the varne command
 * refusing to read until library upgrade has run.
 */
#include "LibraryEngines.h"
#include "MadeTests.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/Assignments.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "library/Schema.h"
#include "support/ProcessRunner.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <map>

namespace varne::test {
namespace {

using library::LibraryError;
using library::RecordLibrary;

// Rows of each table a version-1 library has, and the schema version: what a migration must
// keep.
std::map<std::string, qlonglong> tableCounts(RecordLibrary& library) {
    std::map<std::string, qlonglong> counts;
    for (const char* table :
         {"downloads", "records", "quantities", "curve_points", "download_records"}) {
        QSqlQuery query(library.database());
        // EXPECT rather than ASSERT, so a missing table is reported and the other counts are still
        // taken.
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) &&
                    query.next())
            << table;
        counts[table] = query.value(0).toLongLong();
    }
    QSqlQuery version(library.database());
    EXPECT_TRUE(version.exec("SELECT version FROM schema_version") && version.next());
    counts["version"] = version.value(0).toLongLong();
    return counts;
}

bool hasTable(RecordLibrary& library, const QString& table) {
    QSqlQuery query(library.database());
    // Uses the dialect's own table-list query, since the engines list tables differently. The
    // lambda scans its rows for an exact name, and a failed query gives false without scanning.
    return query.exec(library.dialect().tableNamesQuery()) && [&query, &table] {
        while (query.next()) {
            if (query.value(0).toString() == table) {
                return true;
            }
        }
        return false;
    }();
}

// Every row of the tables of version 1, column by column, in a fixed order.
std::vector<std::string> everything(RecordLibrary& library) {
    // Each table has an explicit order, so that the rows compare equally whichever engine returned
    // them.
    const std::pair<const char*, const char*> tables[] = {
        {"downloads", "id"},
        {"records", "id"},
        {"quantities", "record_id, ordinal"},
        {"curve_points", "record_id, ordinal"},
        {"download_records", "download_id, slot"},
    };
    std::vector<std::string> rows;
    for (const auto& [table, order] : tables) {
        QSqlQuery query(library.database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order)))
            << table;
        while (query.next()) {
            std::string row = table;
            for (int column = 0; column < query.record().count(); ++column) {
                // NULL is spelled out so that it differs from an empty string.
                row += "|" + (query.value(column).isNull()
                                  ? std::string("NULL")
                                  : query.value(column).toString().toStdString());
            }
            rows.push_back(row);
        }
    }
    return rows;
}

class SchemaMigrationTest : public EngineTest {
protected:
    // A library as the version-1 program leaves it: three overlapping downloads, one of them
    // with an excitation curve.
    void makeVersion1Library() {
        // The third argument makes this the version-1 program, which writes schema version 1.
        RecordLibrary v1(location(), RecordLibrary::Access::Write, 1);
        auto tests = madeTests(0, 30);
        tests[3].curve = {{0.01f, 20.5f}, {0.02f, 45.25f}};
        v1.addDownload(madeDownload(1), tests);
        v1.addDownload(madeDownload(2), madeTests(10, 30));
        // The downloads hold tests 0 .. 29, 10 .. 39 and 20 .. 49. That makes 50 distinct records
        // and 3 × 30 = 90 download_records rows, as checked below.
        v1.addDownload(madeDownload(3), madeTests(20, 30));
        before_ = tableCounts(v1);
        everything_ = everything(v1);
    }

    std::map<std::string, qlonglong> before_;
    std::vector<std::string> everything_;
};

TEST_P(SchemaMigrationTest, AVersion1LibraryMigratesWithEveryTestDownloadAndCountKept) {
    makeVersion1Library();
    EXPECT_EQ(before_["version"], 1);
    EXPECT_EQ(before_["records"], 50);
    EXPECT_EQ(before_["download_records"], 90);

    // Reading changes nothing: the reader is refused, naming what upgrades the library.
    const QByteArray file = GetParam() == Engine::SQLite ? readFile(libraryUrl()) : QByteArray();
    try {
        RecordLibrary reader(location(), RecordLibrary::Access::Read);
        ADD_FAILURE() << "a reader opened a version-1 library";
    } catch (const LibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("varne library upgrade"), std::string::npos)
            << e.what();
    }
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(readFile(libraryUrl()), file);
    }
    {
        // The version-1 program still reads the library and finds every row where it was.
        RecordLibrary v1(location(), RecordLibrary::Access::Read, 1);
        EXPECT_EQ(tableCounts(v1), before_);
    }

    // Edit access migrates the library. foundSchemaVersion reports the version found before the
    // migration.
    RecordLibrary library(location(), RecordLibrary::Access::Edit);
    EXPECT_EQ(library.foundSchemaVersion(), 1);
    auto after = tableCounts(library);
    EXPECT_EQ(after["version"], library::kSchemaVersion);
    // Copies the old version in, so that the map comparison checks only the row counts.
    after["version"] = before_["version"];
    EXPECT_EQ(after, before_);
    EXPECT_EQ(everything(library), everything_);
    for (const char* table : {"assets", "assignments", "assignment_changes", "notes"}) {
        EXPECT_TRUE(hasTable(library, table)) << table;
    }
    // And the library takes what version 2 keeps.
    std::string error;
    const auto path = library::AssetPath::parse("North/Bay 1", error);
    library::AddAsset(library, *path, {});
    const auto keys = library::SelectTestKeys(library, {});
    // All 50 tests are assigned to a new asset, which shows the version-2 tables accept data.
    EXPECT_EQ(library::AssignTests(library, *path, keys, false, "tester").changed, 50u);
}

TEST_P(SchemaMigrationTest, TheVersion1ProgramRefusesAVersion2LibraryAndLeavesItAlone) {
    makeVersion1Library();
    { RecordLibrary migrated(location(), RecordLibrary::Access::Write); }
    const QByteArray file = GetParam() == Engine::SQLite ? readFile(libraryUrl()) : QByteArray();
    for (const auto access : {RecordLibrary::Access::Read, RecordLibrary::Access::Write}) {
        try {
            RecordLibrary v1(location(), access, 1);
            ADD_FAILURE() << "the version-1 program opened a version-2 library";
        } catch (const LibraryError& e) {
            EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
        }
    }
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(readFile(libraryUrl()), file);
    }
}

TEST_P(SchemaMigrationTest, AMigrationThatFailsLeavesTheVersion1LibraryWhole) {
    makeVersion1Library();
    {
        // Something in the way of version 2: a table of that name made by hand.
        RecordLibrary v1(location(), RecordLibrary::Access::Write, 1);
        // A hand-made notes table collides with the table the migration creates, so the migration
        // fails partway.
        ASSERT_TRUE(QSqlQuery(v1.database()).exec("CREATE TABLE notes (x INTEGER)"));
    }
    EXPECT_THROW(RecordLibrary(location(), RecordLibrary::Access::Write), LibraryError);
    {
        RecordLibrary v1(location(), RecordLibrary::Access::Read, 1);
        EXPECT_EQ(tableCounts(v1), before_);
        // The migration is all or nothing: neither the assets table nor any other version-2 change
        // remains.
        EXPECT_FALSE(hasTable(v1, "assets")) << "no part of version 2 stays";
        // With the obstacle gone, the next write open migrates the library to version 2 with every
        // row intact.
        ASSERT_TRUE(QSqlQuery(v1.database()).exec("DROP TABLE notes"));
    }
    RecordLibrary library(location(), RecordLibrary::Access::Write);
    EXPECT_EQ(tableCounts(library)["version"], 2);
    EXPECT_EQ(everything(library), everything_);
}

TEST_P(SchemaMigrationTest, TheCommandsReadAVersion1LibraryOnceVarneLibraryUpgradedIt) {
    makeVersion1Library();
    const QByteArray file = GetParam() == Engine::SQLite ? readFile(libraryUrl()) : QByteArray();
    const auto varne = [this](const QStringList& arguments) {
        // Runs the varne binary in the test directory, with the library location appended to every
        // command.
        return runProgram(binaryPath("varne"), arguments + QStringList{"--library", libraryUrl()},
                          dir_.path());
    };
    for (const QStringList& reading :
         {QStringList{"history"}, QStringList{"asset", "list"}, QStringList{"library", "check"},
          QStringList{"library", "backup", "--output", path("copy.sqlite")}}) {
        const ProcessResult refused = varne(reading);
        // Every reading command fails with exit code 5, names both the found version and the
        // upgrade command, and prints nothing on stdout.
        EXPECT_EQ(refused.exitCode, 5) << reading.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains("schema version 1") &&
                    refused.err.contains("varne library upgrade"))
            << refused.err.constData();
        EXPECT_TRUE(refused.out.isEmpty()) << refused.out.constData();
    }
    // backup was refused before it wrote any copy.
    EXPECT_FALSE(QFile::exists(path("copy.sqlite")));
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(readFile(libraryUrl()), file) << "reading changed the library";
    }

    const ProcessResult upgraded = varne({"library", "upgrade"});
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.err.constData();
    EXPECT_TRUE(upgraded.out.contains("from schema version 1 to 2")) << upgraded.out.constData();
    const ProcessResult history = varne({"history"});
    EXPECT_EQ(history.exitCode, 0) << history.err.constData();
    // history prints one non-empty line per test, 50 in all.
    EXPECT_EQ(QString::fromUtf8(history.out).split('\n', Qt::SkipEmptyParts).size(), 50);
    // A second upgrade succeeds and reports the library as up to date.
    const ProcessResult again = varne({"library", "upgrade"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains("up to date (schema version 2)")) << again.out.constData();
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaMigrationTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
