#include "LibraryEngines.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "support/DemoReport.h"
#include "support/PostgresServer.h"
#include "support/ProcessRunner.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

// varne history and varne export --search, read against what the definition says: each word
// of the search, case ignored, in the heading, the date text or the result text.
class HistorySearchTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(importDemo().exitCode, 0);
    }

    ProcessResult importDemo() {
        const auto payload = demoPayload();
        writeFile(path("demo.bin"), QByteArray(reinterpret_cast<const char*>(payload.data()),
                                               static_cast<qsizetype>(payload.size())));
        return varne("import", {path("demo.bin")});
    }

    ProcessResult varne(const QString& command, const QStringList& arguments) {
        return runProgram(binaryPath("varne"),
                          QStringList{command, "--library", libraryUrl()} + arguments, dir_.path());
    }

    // The fingerprints of the tests that the definition selects, newest first.
    QStringList expected(const QString& search) {
        const QJsonArray all =
            QJsonDocument::fromJson(varne("export", {"--format", "json"}).out).array();
        QStringList found;
        const QStringList words =
            search.toCaseFolded().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        for (const auto& value : all) {
            const QJsonObject test = value.toObject();
            const bool matches = std::all_of(words.begin(), words.end(), [&](const QString& word) {
                return std::any_of(std::begin(kFields), std::end(kFields), [&](const char* field) {
                    return test[field].toString().toCaseFolded().contains(word);
                });
            });
            if (matches) {
                found << test["fingerprint"].toString();
            }
        }
        return found;
    }

    QStringList searched(const QString& search) {
        const ProcessResult result = varne("export", {"--format", "json", "--search", search});
        EXPECT_EQ(result.exitCode, 0) << result.err.constData();
        QStringList found;
        for (const auto& value : QJsonDocument::fromJson(result.out).array()) {
            found << value.toObject()["fingerprint"].toString();
        }
        return found;
    }

    static constexpr const char* kFields[] = {"heading", "date", "result"};

    // Every search of the table finds exactly the tests that the definition selects.
    void expectEverySearchFound();

    // Whether the PostgreSQL library holds the search index.
    bool indexed() {
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Read);
        QSqlQuery query(library.database());
        EXPECT_TRUE(query.exec("SELECT 1 FROM pg_indexes WHERE indexname = 'records_search'"));
        return query.next();
    }
};

void HistorySearchTest::expectEverySearchFound() {
    const struct {
        const char* search;
        int tests;
    } cases[] = {
        {"excitation", 1},
        {"EXCITATION curve", 1},
        {"ct 2024-05-14", 5},      // a word of the heading and one of the date
        {"pick up: 1.002a", 1},    // words of the result, its case ignored
        {"ac-i1 0.953a", 1},       // heading and result together
        {"  trip   time  ", -1},   // blanks around and between the words
        {"testexcitation", 0},     // never across the heading's lines
        {"ct excitation 2023", 0}, // every word must occur
        {"15.200%", 1},            // LIKE's signs stand for themselves (the harmonic test)
        {"%%", 0},
        {"_", 0},
        {"\"", 0}, // and the search index's quote
        {"ü", 0},
        {"ab", -1}, // shorter than the index's runs of three letters
        {"v", -1},
    };
    for (const auto& c : cases) {
        const QStringList wanted = expected(c.search);
        if (c.tests >= 0) {
            EXPECT_EQ(wanted.size(), c.tests) << c.search << ": the made-up data changed";
        }
        EXPECT_EQ(searched(c.search), wanted) << c.search;
        const ProcessResult history = varne("history", {"--search", c.search});
        ASSERT_EQ(history.exitCode, 0) << history.err.constData();
        EXPECT_EQ(QString::fromUtf8(history.out).count('\n'), wanted.size()) << c.search;
    }
}

TEST_P(HistorySearchTest, FindsTheTestsWhereEveryWordOccurs) {
    if (GetParam() == Engine::PostgreSQL) {
        EXPECT_TRUE(indexed()) << "searched along the index";
    }
    expectEverySearchFound();
}

// With a limit, the newest tests of a search are the first lines of the whole listing, whether
// they are found along the order of every test (few wanted of the many the search index gives)
// or among the tests the index gives.
TEST_P(HistorySearchTest, TheNewestTestsOfASearchAreTheFirstOfTheListing) {
    for (const char* search : {"2024", "pick", "trip time", "excitation", "ab", "zzz"}) {
        const QStringList all =
            QString::fromUtf8(varne("history", {"--search", search}).out).split('\n');
        for (const int limit : {1, 2, 5, 100}) {
            const ProcessResult limited =
                varne("history", {"--search", search, "--limit", QString::number(limit)});
            ASSERT_EQ(limited.exitCode, 0) << limited.err.constData();
            const QStringList first = all.mid(0, std::min<qsizetype>(limit, all.size() - 1));
            EXPECT_EQ(QString::fromUtf8(limited.out),
                      first.isEmpty() ? QString() : first.join('\n') + '\n')
                << search << ", limit " << limit;
        }
    }
}

TEST_P(HistorySearchTest, ASelectionOfAnyNumberOfRowsIsRead) {
    const QJsonArray all =
        QJsonDocument::fromJson(varne("export", {"--format", "json"}).out).array();
    library::RecordFilter filter;
    filter.fingerprints = std::vector<std::string>{};
    for (int i = 0; i < 70000; ++i) { // more than either engine binds
        filter.fingerprints->push_back(
            QStringLiteral("%1").arg(i, 64, 16, QChar('0')).toStdString());
    }
    filter.fingerprints->push_back(all[3].toObject()["fingerprint"].toString().toStdString());
    filter.fingerprints->push_back("not hexadecimal ' OR 1 = 1 --");
    library::RecordLibrary library(location(), library::RecordLibrary::Access::Read);
    const auto found = library::SelectRecords(library, filter, library::RecordDetail::Summary);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(QString::fromStdString(found[0].fingerprint),
              all[3].toObject()["fingerprint"].toString());
    filter.fingerprints->clear();
    EXPECT_TRUE(library::SelectRecords(library, filter, library::RecordDetail::Summary).empty());
}

// The search index is SQLite's.
using SearchIndexTest = HistorySearchTest;

TEST_P(SearchIndexTest, AWriterIndexesALibraryWrittenBeforeTheSearchIndexAndKeepsItUpToDate) {
    {
        // As an earlier program left it: no search index and no triggers.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "earlier");
        db.setDatabaseName(libraryUrl());
        ASSERT_TRUE(db.open());
        for (const char* sql :
             {"DROP TRIGGER records_search_added", "DROP TRIGGER records_search_removed",
              "DROP TRIGGER records_search_changed", "DROP TABLE records_search"}) {
            EXPECT_TRUE(QSqlQuery(db).exec(sql)) << sql;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("earlier");
    EXPECT_EQ(searched("excitation").size(), 1) << "found without the index";

    // A second download (the same tests at another time) and one of other tests.
    writeFile(path("again.bin"), readFile(path("demo.bin")));
    ASSERT_EQ(varne("import", {path("again.bin")}).exitCode, 0);
    EXPECT_EQ(searched("excitation"), expected("excitation"));
    EXPECT_EQ(searched("synchronizing 57.32v"), expected("synchronizing 57.32v"));
    EXPECT_EQ(searched("synchronizing 57.32v").size(), 1);
}

// On PostgreSQL the search index needs the extension pg_trgm, which a role without the right
// to create objects in the database may not create: the writer says so once and goes on, and
// every search finds what it finds with the index.
class SearchWithoutTrigramsTest : public HistorySearchTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A role that may make tables in the database's schema, and nothing else there.
        const library::LibraryLocation owner = location();
        ownerSql("GRANT USAGE, CREATE ON SCHEMA public TO " +
                 QString::fromLatin1(PostgresServer::kPasswordUser));
        url_ =
            PostgresServer::instance().url(PostgresServer::kPasswordUser, PostgresServer::kPassword,
                                           QString::fromStdString(owner.database));
        imported_ = importDemo();
        ASSERT_EQ(imported_.exitCode, 0) << imported_.err.constData();
    }

    // Runs `sql` on the test's database as the server's superuser.
    void ownerSql(const QString& sql) {
        const library::LibraryLocation owner = location();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "owner");
            db.setHostName(QString::fromStdString(owner.host));
            db.setDatabaseName(QString::fromStdString(owner.database));
            db.setUserName(QStringLiteral("postgres"));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql))
                << sql.toStdString() << ": " << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("owner");
    }

    ProcessResult imported_;
};

TEST_P(SearchWithoutTrigramsTest, SearchesFindTheSameAndTheWriterSaysOnceThatItScans) {
    const QString told = QString::fromUtf8(imported_.err);
    EXPECT_EQ(told.count("records_search"), 1) << told.toStdString();
    EXPECT_TRUE(told.contains("pg_trgm") && told.contains("falls back to a scan"))
        << told.toStdString();
    EXPECT_FALSE(indexed());
    expectEverySearchFound();

    // Once the extension is there (a superuser made it), the next writer indexes the tests and
    // has nothing to say.
    ownerSql("CREATE EXTENSION pg_trgm");
    const ProcessResult again = importDemo();
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.err.isEmpty()) << again.err.constData();
    EXPECT_TRUE(indexed());
    expectEverySearchFound();
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchWithoutTrigramsTest, testing::Values(Engine::PostgreSQL),
                         engineName);

INSTANTIATE_TEST_SUITE_P(Engines, HistorySearchTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, SearchIndexTest, testing::Values(Engine::SQLite), engineName);

} // namespace
} // namespace varne::test
