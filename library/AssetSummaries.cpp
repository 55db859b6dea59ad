/*
 * Writes, as SQL, the two summary tables of each asset's tests, and keeps them matching the tests.
 * latestRowsSql and kindRowsSql give the rows the tables should hold, optionally narrowed by an
 * appended condition; the fill statements insert those rows. RefreshAssetSummaries deletes and
 * refills chosen assets in batches, RebuildAssetSummaries runs the whole create list, and
 * StaleAssetSummaryRows compares the kept rows with freshly computed ones. AssetTestColumnsOf lets
 * readers take the same values either from the tables or, where the index is missing, from the
 * assignments directly.
 */
#include "library/AssetSummaries.h"

#include "library/DueDates.h"
#include "library/LibraryError.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace varne::library {

namespace {

// The order of these columns matches the SELECT of latestRowsSql. Both the INSERT and the EXCEPT
// comparison pair columns by position.
const QString kLatestColumns =
    QStringLiteral("asset_id, tests, latest_tested_at, latest_verdict, counted_tested_at");
// In the same order as kindRowsSql's outer SELECT, for the same reason.
const QString kKindColumns = QStringLiteral("asset_id, test_kind, record_id, tested_at, failed");

// The rows of asset_latest_tests as the tests give them, of the assets `a` that `condition`
// (" AND ...") leaves.
QString latestRowsSql(const QString& condition) {
    // Only assets with at least one assignment get a row. `condition` is appended to the WHERE
    // clause, so it must begin with " AND".
    return QStringLiteral("SELECT a.id, (SELECT COUNT(*) FROM assignments o WHERE o.asset_id = "
                          "a.id), ") +
           LatestTestSql() + QStringLiteral(", ") + LatestCountedTestSql() +
           QStringLiteral(" FROM assets a WHERE EXISTS (SELECT 1 FROM assignments o WHERE "
                          "o.asset_id = a.id)") +
           condition;
}

// The rows of asset_kind_latest_tests as the tests give them, of the tests `s` that
// `condition` (" AND ...") leaves: each test's kinds whose counted checks passed or failed,
// the newest test of each asset and kind kept.
QString kindRowsSql(const QString& condition) {
    // The innermost query keeps each test's checks that passed or failed, grouped by asset,
    // lowercased kind and test, with failed = 1 when any of them failed. ROW_NUMBER ranks each
    // asset and kind: undated tests last, then the newest time, then the highest record id. n = 1
    // keeps one row. So tests 7 and 9 at the same time give test 9. `condition` lands inside that
    // WHERE, before the GROUP BY.
    return QStringLiteral(
               "SELECT ranked.asset_id, ranked.test_kind, ranked.record_id, ranked.tested_at, "
               "ranked.failed FROM (SELECT t.asset_id, t.test_kind, t.record_id, t.tested_at, "
               "t.failed, ROW_NUMBER() OVER (PARTITION BY t.asset_id, t.test_kind ORDER BY CASE "
               "WHEN t.tested_at IS NULL THEN 1 ELSE 0 END, t.tested_at DESC, t.record_id DESC) "
               "AS n FROM (SELECT s.asset_id, LOWER(r.test_kind) AS test_kind, s.record_id, "
               "s.tested_at, MAX(CASE WHEN c.verdict = 'fail' THEN 1 ELSE 0 END) AS failed FROM "
               "assignments s JOIN verdicts v ON v.record_id = s.record_id AND v.asset_id = "
               "s.asset_id JOIN checks c ON c.record_id = s.record_id JOIN check_rules r ON r.id "
               "= c.rule_id WHERE c.verdict IN ('pass', 'fail')") +
           condition +
           QStringLiteral(" GROUP BY s.asset_id, LOWER(r.test_kind), s.record_id, s.tested_at) "
                          "t) ranked WHERE ranked.n = 1");
}

QString fillLatest(const QString& condition) {
    return QStringLiteral("INSERT INTO asset_latest_tests (") + kLatestColumns +
           QStringLiteral(") ") + latestRowsSql(condition);
}

QString fillKinds(const QString& condition) {
    return QStringLiteral("INSERT INTO asset_kind_latest_tests (") + kKindColumns +
           QStringLiteral(") ") + kindRowsSql(condition);
}

} // namespace

QStringList AssetSummariesCreate() {
    // The order matters: the tables are made, emptied, filled, and the index comes last.
    // HasAssetSummaries reads the index's presence as "made", so a run stopped earlier leaves the
    // library treated as lacking the tables.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS asset_latest_tests ("
                       " asset_id BIGINT NOT NULL PRIMARY KEY,"
                       " tests BIGINT NOT NULL,"
                       " latest_tested_at TEXT,"
                       " latest_verdict TEXT,"
                       " counted_tested_at TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS asset_kind_latest_tests ("
                       " asset_id BIGINT NOT NULL,"
                       " test_kind TEXT NOT NULL,"
                       " record_id BIGINT NOT NULL,"
                       " tested_at TEXT,"
                       " failed INTEGER NOT NULL,"
                       " PRIMARY KEY (asset_id, test_kind))"),
        QStringLiteral("DELETE FROM asset_latest_tests"),
        QStringLiteral("DELETE FROM asset_kind_latest_tests"),
        fillLatest(QString()),
        fillKinds(QString()),
        // The kinds that failed, all that the failed state reads, in the order it wants them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON asset_kind_latest_tests (asset_id, "
                       "test_kind, tested_at) WHERE failed = 1")
            .arg(QLatin1String(kAssetSummariesIndex)),
    };
}

bool HasAssetSummaries(RecordLibrary& library) {
    return HasSchemaIndex(library, kAssetSummariesIndex);
}

void RefreshAssetSummaries(RecordLibrary& library, std::span<const std::int64_t> assetIds) {
    // An empty list, or a library without the tables, writes nothing.
    if (assetIds.empty() || !HasAssetSummaries(library)) {
        return;
    }
    // Ids go in batches of kValuesPerStatement, each batch bound once per statement. With 100 per
    // statement, 250 ids would run as 100, 100 and 50.
    for (std::size_t first = 0; first < assetIds.size(); first += kValuesPerStatement) {
        const std::size_t count = std::min(kValuesPerStatement, assetIds.size() - first);
        QVariantList ids;
        for (std::size_t i = 0; i < count; ++i) {
            ids << static_cast<qlonglong>(assetIds[first + i]);
        }
        const QString marks = QStringLiteral(" (") + SqlMarks(count) + QStringLiteral(")");
        // Rows are deleted before refilling because both tables have primary keys. An asset that
        // has lost all its tests ends with no row, since the fills only produce rows for assets
        // with tests.
        WriteStatement(library,
                       QStringLiteral("DELETE FROM asset_latest_tests WHERE asset_id IN") + marks,
                       ids);
        WriteStatement(
            library,
            QStringLiteral("DELETE FROM asset_kind_latest_tests WHERE asset_id IN") + marks, ids);
        WriteStatement(library, fillLatest(QStringLiteral(" AND a.id IN") + marks), ids);
        WriteStatement(library, fillKinds(QStringLiteral(" AND s.asset_id IN") + marks), ids);
    }
}

void RebuildAssetSummaries(RecordLibrary& library) {
    for (const QString& sql : AssetSummariesCreate()) {
        // Run as they are: PostgreSQL prepares no statement that makes a table.
        QSqlQuery query(library.database());
        // The first failing statement throws and the rest are skipped; undoing the earlier ones is
        // left to the caller's transaction.
        if (!query.exec(sql)) {
            ThrowStatementError(library.location(), LibraryStatement::Purpose::Write,
                                query.lastError());
        }
    }
}

long long StaleAssetSummaryRows(RecordLibrary& library) {
    if (!HasAssetSummaries(library)) {
        return 0;
    }
    // Counts both directions: kept rows the tests no longer give, plus rows the tests give that
    // are not kept. A kept row with one wrong column counts once in each.
    const auto differing = [&library](const QString& table, const QString& columns,
                                      const QString& rows) {
        const QString kept = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table;
        LibraryStatement q(library, QStringLiteral("SELECT (SELECT COUNT(*) FROM (") + kept +
                                        QStringLiteral(" EXCEPT ") + rows +
                                        QStringLiteral(") k) + (SELECT COUNT(*) FROM (") + rows +
                                        QStringLiteral(" EXCEPT ") + kept + QStringLiteral(") f)"));
        // No result row is read as 0 differences.
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    return differing(QStringLiteral("asset_latest_tests"), kLatestColumns,
                     latestRowsSql(QString())) +
           differing(QStringLiteral("asset_kind_latest_tests"), kKindColumns,
                     kindRowsSql(QString()));
}

AssetTestColumns AssetTestColumnsOf(RecordLibrary& library) {
    if (HasAssetSummaries(library)) {
        // An asset with no tests has no kept row, so COALESCE turns its missing count into 0 and
        // its latest columns come out NULL.
        return {QStringLiteral(" LEFT JOIN asset_latest_tests kept ON kept.asset_id = a.id"),
                QStringLiteral("COALESCE(kept.tests, 0)"),
                QStringLiteral("CASE WHEN kept.tests > 0 THEN 1 ELSE 0 END"),
                QStringLiteral("kept.counted_tested_at"),
                QStringLiteral("kept.latest_tested_at, kept.latest_verdict")};
    }
    // Without the tables the same values are worked out per asset with subqueries, and no join is
    // needed.
    return {QString(),
            QStringLiteral("(SELECT COUNT(*) FROM assignments s WHERE s.asset_id = a.id)"),
            QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM assignments o WHERE o.asset_id = "
                           "a.id) THEN 1 ELSE 0 END"),
            LatestCountedTestSql(), LatestTestSql()};
}

} // namespace varne::library
