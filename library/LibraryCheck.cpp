/*
 * Checks a record library for damage and for rows that break the schema's links and rules, reading
 * only. CheckLibrary works in a fixed order: the SQLite engine's integrity check when the library
 * is SQLite, then that every table of kTables is there, then one counting query per entry of
 * kReferences and kRowRules, then the kept download counts and asset summaries, and last the
 * library's sizes. Each fault becomes one LibraryProblem with its row count and a sentence built
 * from the singular or plural text of its table entry. Any query that fails throws LibraryError
 * through one shared lambda.
 */
#include "library/LibraryCheck.h"

#include "library/AssetSummaries.h"
#include "library/DownloadCounts.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace varne::library {

namespace {

// The tables of the schema this program works with.
constexpr const char* kTables[] = {
    "schema_version", "downloads",    "records",
    "quantities",     "curve_points", "download_records",
    "assets",         "assignments",  "assignment_changes",
    "notes",          "expectations", "verdicts",
    "check_rules",    "checks",
};

// Rows that name a row of another table that is not there.
struct Reference {
    // Checked as an anti-join: rows of `table` whose `column` is not null yet matches no
    // `targetColumn` of `target`. A null `column` is never counted.
    const char* table;
    const char* column;
    const char* target;
    const char* targetColumn;
    const char* one; // what a row of `table` is, one and several
    const char* many;
    const char* what; // what the row names
};

// For example, the entry for assignments.asset_id runs SELECT COUNT(*) FROM assignments c WHERE
// c.asset_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM assets t WHERE t.id = c.asset_id). A count
// of 2 then reads "2 assignments name an asset that is not in the library".
constexpr Reference kReferences[] = {
    {"records", "first_download_id", "downloads", "id", "test", "tests",
     "a first download that is not in the library"},
    {"quantities", "record_id", "records", "id", "quantity", "quantities",
     "a test that is not in the library"},
    {"curve_points", "record_id", "records", "id", "curve point", "curve points",
     "a test that is not in the library"},
    {"download_records", "download_id", "downloads", "id", "download slot", "download slots",
     "a download that is not in the library"},
    {"download_records", "record_id", "records", "id", "download slot", "download slots",
     "a test that is not in the library"},
    {"assets", "parent_id", "assets", "id", "asset", "assets",
     "a parent asset that is not in the library"},
    {"assignments", "record_id", "records", "id", "assignment", "assignments",
     "a test that is not in the library"},
    {"assignments", "asset_id", "assets", "id", "assignment", "assignments",
     "an asset that is not in the library"},
    {"assignment_changes", "record_id", "records", "id", "assignment change", "assignment changes",
     "a test that is not in the library"},
    {"notes", "record_id", "records", "id", "note", "notes", "a test that is not in the library"},
    {"expectations", "asset_id", "assets", "id", "expectation", "expectations",
     "an asset that is not in the library"},
    {"verdicts", "record_id", "records", "id", "verdict", "verdicts",
     "a test that is not in the library"},
    {"verdicts", "asset_id", "assets", "id", "verdict", "verdicts",
     "an asset that is not in the library"},
    {"checks", "record_id", "verdicts", "record_id", "check", "checks",
     "a verdict that is not in the library"},
    {"checks", "rule_id", "check_rules", "id", "check", "checks",
     "a rule that is not in the library"},
};

// Rows that break a rule of the program, counted by a query.
struct RowRule {
    const char* one; // "1 assignment keeps ..."
    const char* many;
    // A query that returns a single count of the rows breaking the rule; 0 means the rule holds.
    const char* countSql;
};

// In the first rule, two null test times count as equal, because a plain = between nulls is never
// true. The last rule walks each asset's chain of parents one step per depth and stops at depth
// 64, so a loop cannot recurse forever. An asset counts once, through DISTINCT, when its own id
// turns up as an ancestor. For example, assets 5 and 7 that name each other as parent give rows
// (5, 7, 1) and (7, 5, 1), then (5, 5, 2) and (7, 7, 2): a count of 2.
constexpr RowRule kRowRules[] = {
    {"assignment keeps a test time other than its test's",
     "assignments keep a test time other than their tests'",
     "SELECT COUNT(*) FROM assignments a JOIN records r ON r.id = a.record_id WHERE "
     "NOT (a.tested_at = r.tested_at OR (a.tested_at IS NULL AND r.tested_at IS NULL))"},
    // A verdict is stored for the asset a test is assigned to, and forgotten when it leaves it.
    {"verdict is on an asset other than its test's",
     "verdicts are on an asset other than their tests'",
     "SELECT COUNT(*) FROM verdicts v WHERE NOT EXISTS (SELECT 1 FROM assignments a WHERE "
     "a.record_id = v.record_id AND a.asset_id = v.asset_id)"},
    {"verdict is neither pass, fail nor not assessed",
     "verdicts are neither pass, fail nor not assessed",
     "SELECT COUNT(*) FROM verdicts WHERE verdict NOT IN ('pass', 'fail', 'not assessed')"},
    {"check is neither pass, fail nor not assessed",
     "checks are neither pass, fail nor not assessed",
     "SELECT COUNT(*) FROM checks WHERE verdict NOT IN ('pass', 'fail', 'not assessed')"},
    {"test is in no download", "tests are in no download",
     "SELECT COUNT(*) FROM records r WHERE NOT EXISTS (SELECT 1 FROM download_records d WHERE "
     "d.record_id = r.id)"},
    {"asset is below itself", "assets are below themselves",
     "WITH RECURSIVE above (id, ancestor, depth) AS (SELECT id, parent_id, 1 FROM assets "
     "WHERE parent_id IS NOT NULL UNION ALL SELECT a.id, p.parent_id, a.depth + 1 FROM above a "
     "JOIN assets p ON p.id = a.ancestor WHERE p.parent_id IS NOT NULL AND a.depth < 64) "
     "SELECT COUNT(DISTINCT id) FROM above WHERE ancestor = id"},
};

// The count takes the singular text only when it is exactly 1, so 0 and 2 both take the plural:
// counted(2, "test", "tests") gives "2 tests".
std::string counted(long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

LibraryCheckResult CheckLibrary(RecordLibrary& library) {
    QSqlDatabase& db = library.database();
    // Throws with the engine's text for the failed query, so no caller goes on past it.
    const auto fail = [&library](const QSqlQuery& query) {
        throw LibraryError("the record library " + library.location().describe() +
                           " cannot be read: " + query.lastError().text().toStdString());
    };
    // Runs a query that must return one row holding one number. A failed run and an empty result
    // both throw; neither is read as 0.
    const auto count = [&](const QString& sql) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql) || !query.next()) {
            fail(query);
        }
        return query.value(0).toLongLong();
    };

    LibraryCheckResult result;
    if (library.dialect().engine() == LibraryLocation::Engine::SQLite) {
        QSqlQuery integrity(db);
        integrity.setForwardOnly(true);
        if (!integrity.exec(QStringLiteral("PRAGMA integrity_check"))) {
            fail(integrity);
        }
        QStringList found;
        while (integrity.next()) {
            found << integrity.value(0).toString();
        }
        if (found != QStringList{QStringLiteral("ok")}) {
            for (const QString& line : found) {
                result.problems.push_back(
                    {1, "the engine's integrity check: " + line.toStdString()});
            }
        }
    }

    // The dialect supplies the query that lists the tables present, so the same check serves both
    // engines.
    QSqlQuery tables(db);
    tables.setForwardOnly(true);
    if (!tables.exec(library.dialect().tableNamesQuery())) {
        fail(tables);
    }
    QStringList present;
    while (tables.next()) {
        present << tables.value(0).toString();
    }
    bool whole = true;
    for (const char* table : kTables) {
        if (!present.contains(QLatin1String(table))) {
            result.problems.push_back(
                {1, std::string("the table ") + table + " of the schema is missing"});
            whole = false;
        }
    }
    // Returning here leaves tests and assets at 0, since counting records or assets would fail on
    // a missing table.
    if (!whole) {
        return result; // the rows cannot be checked against tables that are not there
    }

    for (const Reference& r : kReferences) {
        const long long bad =
            count(QStringLiteral("SELECT COUNT(*) FROM %1 c WHERE c.%2 IS NOT NULL AND NOT EXISTS "
                                 "(SELECT 1 FROM %3 t WHERE t.%4 = c.%2)")
                      .arg(QLatin1String(r.table), QLatin1String(r.column), QLatin1String(r.target),
                           QLatin1String(r.targetColumn)));
        if (bad > 0) {
            result.problems.push_back(
                {bad, counted(bad, r.one, r.many) + (bad == 1 ? " names " : " name ") + r.what});
        }
    }
    for (const RowRule& rule : kRowRules) {
        const long long bad = count(QLatin1String(rule.countSql));
        if (bad > 0) {
            result.problems.push_back(
                {bad, std::to_string(bad) + " " + (bad == 1 ? rule.one : rule.many)});
        }
    }
    // Any earlier problem, including the engine's integrity report, skips these two comparisons.
    if (result.problems.empty()) {
        // Made from the rows above: compared with them once they hold together.
        if (const long long miscounted = MiscountedTests(library); miscounted > 0) {
            result.problems.push_back(
                {miscounted,
                 std::to_string(miscounted) +
                     (miscounted == 1 ? " test keeps a count of downloads other than its own"
                                      : " tests keep a count of downloads other than their own") +
                     " (varne library upgrade counts them again)"});
        }
        if (const long long stale = StaleAssetSummaryRows(library); stale > 0) {
            result.problems.push_back(
                {stale, std::to_string(stale) +
                            (stale == 1 ? " row of the assets' kept summaries differs"
                                        : " rows of the assets' kept summaries differ") +
                            " from their tests (varne library upgrade makes them again)"});
        }
    }
    // The sizes are counted last, after every check, and are counted even when problems were
    // found.
    result.tests = count(QStringLiteral("SELECT COUNT(*) FROM records"));
    result.assets = count(QStringLiteral("SELECT COUNT(*) FROM assets"));
    return result;
}

} // namespace varne::library
