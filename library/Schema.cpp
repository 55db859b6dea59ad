#include "library/Schema.h"

#include "library/AssetSummaries.h"
#include "library/DownloadCounts.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace varne::library {

std::vector<QStringList> SchemaMigrations(const SqlDialect& dialect) {
    const QString id = dialect.idColumnType();
    // Version 1. Times are text: downloads.downloaded_at in UTC ("2026-12-10T13:45:00Z", which
    // orders and identifies a download), local_time as the sidecar writes it (with its offset);
    // records.tested_at the tester's local time without zone ("2026-12-01T09:30:00", which
    // orders), NULL when the tester wrote no real date. A NULL quantity value or curve
    // coordinate is a value that was not a finite number.
    const QStringList version1{
        QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE downloads ("
                       " id %1,"
                       " downloaded_at TEXT NOT NULL,"
                       " local_time TEXT NOT NULL,"
                       " port TEXT NOT NULL,"
                       " handshake INTEGER NOT NULL,"
                       " byte_count BIGINT NOT NULL,"
                       " sha256 TEXT NOT NULL,"
                       " raw_path TEXT,"
                       " UNIQUE (sha256, downloaded_at))")
            .arg(id),
        QStringLiteral("CREATE TABLE records ("
                       " id %1,"
                       " fingerprint TEXT NOT NULL UNIQUE,"
                       " type_code INTEGER NOT NULL,"
                       " subtype_code INTEGER NOT NULL,"
                       " option_code INTEGER NOT NULL,"
                       " kind TEXT NOT NULL,"
                       " subkind TEXT NOT NULL,"
                       " tested_at TEXT,"
                       " heading TEXT NOT NULL,"
                       " heading_folded TEXT NOT NULL,"
                       " date_text TEXT NOT NULL,"
                       " result TEXT NOT NULL,"
                       " first_download_id BIGINT NOT NULL REFERENCES downloads (id))")
            .arg(id),
        QStringLiteral("CREATE TABLE quantities ("
                       " record_id BIGINT NOT NULL REFERENCES records (id),"
                       " ordinal INTEGER NOT NULL,"
                       " name TEXT NOT NULL,"
                       " value DOUBLE PRECISION,"
                       " unit TEXT NOT NULL,"
                       " PRIMARY KEY (record_id, ordinal))"),
        QStringLiteral("CREATE TABLE curve_points ("
                       " record_id BIGINT NOT NULL REFERENCES records (id),"
                       " ordinal INTEGER NOT NULL,"
                       " current_a DOUBLE PRECISION,"
                       " voltage_v DOUBLE PRECISION,"
                       " PRIMARY KEY (record_id, ordinal))"),
        QStringLiteral("CREATE TABLE download_records ("
                       " download_id BIGINT NOT NULL REFERENCES downloads (id),"
                       " slot INTEGER NOT NULL,"
                       " record_id BIGINT NOT NULL REFERENCES records (id),"
                       " PRIMARY KEY (download_id, slot))"),
        QStringLiteral("CREATE INDEX records_by_test_time ON records (tested_at)"),
        QStringLiteral("CREATE INDEX records_by_heading ON records (heading_folded)"),
        QStringLiteral("CREATE INDEX records_by_first_download ON records (first_download_id)"),
        QStringLiteral("CREATE INDEX download_records_by_record ON download_records (record_id)"),
        QStringLiteral("CREATE INDEX downloads_by_time ON downloads (downloaded_at)"),
        QStringLiteral("INSERT INTO schema_version (version) VALUES (1)"),
    };
    // Version 2: what was tested. An asset is a level of a path; `path` is the path as first
    // written, `path_folded` its key (levels case-folded by the program), unique. A test
    // belongs to at most one asset (assignments, with the test's time kept beside it for the
    // latest test of an asset); every assignment, move and unassignment is kept in
    // assignment_changes with the paths of that time; notes are only ever added. Times of
    // changes, notes, expectations and verdicts are UTC ("2026-12-10T13:45:00Z").
    QStringList version2{
        QStringLiteral("CREATE TABLE assets ("
                       " id %1,"
                       " parent_id BIGINT REFERENCES assets (id),"
                       " path TEXT NOT NULL,"
                       " path_folded TEXT NOT NULL UNIQUE,"
                       " kind TEXT NOT NULL,"
                       " maker TEXT NOT NULL,"
                       " model TEXT NOT NULL,"
                       " serial TEXT NOT NULL,"
                       " interval_months INTEGER,"
                       " notes TEXT NOT NULL,"
                       " created_at TEXT NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE INDEX assets_by_parent ON assets (parent_id)"),
        QStringLiteral("CREATE TABLE assignments ("
                       " record_id BIGINT NOT NULL PRIMARY KEY REFERENCES records (id),"
                       " asset_id BIGINT NOT NULL REFERENCES assets (id),"
                       " tested_at TEXT,"
                       " assigned_at TEXT NOT NULL)"),
        // An asset's tests by time, the index alone answering: its latest test, its newest.
        QStringLiteral(
            "CREATE INDEX assignments_by_asset ON assignments (asset_id, tested_at, record_id)"),
        QStringLiteral("CREATE TABLE assignment_changes ("
                       " id %1,"
                       " record_id BIGINT NOT NULL REFERENCES records (id),"
                       " changed_at TEXT NOT NULL,"
                       " user_name TEXT NOT NULL,"
                       " from_asset_id BIGINT,"
                       " from_path TEXT,"
                       " to_asset_id BIGINT,"
                       " to_path TEXT)")
            .arg(id),
        QStringLiteral(
            "CREATE INDEX assignment_changes_by_record ON assignment_changes (record_id)"),
        QStringLiteral("CREATE TABLE notes ("
                       " id %1,"
                       " record_id BIGINT NOT NULL REFERENCES records (id),"
                       " written_at TEXT NOT NULL,"
                       " user_name TEXT NOT NULL,"
                       " text TEXT NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE INDEX notes_by_record ON notes (record_id)"),
        // What an asset's tests should measure: the rule's parts as typed (NULL where it gives
        // none), read again by the program's own rule; an expectation is only ever added or
        // removed, never changed.
        QStringLiteral("CREATE TABLE expectations ("
                       " id %1,"
                       " asset_id BIGINT NOT NULL REFERENCES assets (id),"
                       " test_kind TEXT NOT NULL,"
                       " quantity TEXT NOT NULL,"
                       " nominal TEXT,"
                       " tolerance TEXT,"
                       " min_value TEXT,"
                       " max_value TEXT,"
                       " added_at TEXT NOT NULL,"
                       " user_name TEXT NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE INDEX expectations_by_asset ON expectations (asset_id, id)"),
        // A test's stored verdict ('pass', 'fail' or 'not assessed') on the asset it was
        // assessed for (it stands only while the test belongs to that asset), and when (UTC); its
        // checks, one for each of the asset's expectations that applied, with the value measured
        // (NULL where there was none), the check's verdict and its reason (empty when it passed).
        QStringLiteral("CREATE TABLE verdicts ("
                       " record_id BIGINT NOT NULL PRIMARY KEY REFERENCES records (id),"
                       " asset_id BIGINT NOT NULL REFERENCES assets (id),"
                       " verdict TEXT NOT NULL,"
                       " assessed_at TEXT NOT NULL)"),
        // The rule a check used, kept as it was whatever becomes of its expectation: the
        // expectation's test kind and texts as typed (NULL for a part it did not give), the
        // quantity as the test names it (or as the rule does when the test has none) with its
        // unit, and the rule's numbers in that unit (NULL where the check could not work them
        // out). Rows are shared by the checks that used the same rule and never changed.
        QStringLiteral("CREATE TABLE check_rules ("
                       " id %1,"
                       " expectation_id BIGINT NOT NULL,"
                       " test_kind TEXT NOT NULL,"
                       " quantity TEXT NOT NULL,"
                       " unit TEXT NOT NULL,"
                       " nominal_text TEXT,"
                       " tolerance_text TEXT,"
                       " min_text TEXT,"
                       " max_text TEXT,"
                       " nominal DOUBLE PRECISION,"
                       " tolerance DOUBLE PRECISION,"
                       " low DOUBLE PRECISION,"
                       " high DOUBLE PRECISION,"
                       " min_value DOUBLE PRECISION,"
                       " max_value DOUBLE PRECISION,"
                       " made_at TEXT NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE INDEX check_rules_by_expectation ON check_rules (expectation_id)"),
        QStringLiteral("CREATE TABLE checks ("
                       " record_id BIGINT NOT NULL REFERENCES verdicts (record_id),"
                       " ordinal INTEGER NOT NULL,"
                       " rule_id BIGINT NOT NULL REFERENCES check_rules (id),"
                       " measured DOUBLE PRECISION,"
                       " verdict TEXT NOT NULL,"
                       " reason TEXT NOT NULL,"
                       " PRIMARY KEY (record_id, ordinal))"),
    };
    version2 << dialect.fingerprintPrefixIndex();
    return {version1, version2};
}

std::vector<SchemaIndex> SchemaIndexes(const SqlDialect& dialect, bool fullTextSearch) {
    std::vector<SchemaIndex> indexes{
        // The order of every listing (the newest test first, the undated last): a page of it,
        // filtered or not, is read along this index without sorting the table.
        {"records_by_test_order",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS records_by_test_order ON records "
                         "((CASE WHEN tested_at IS NULL THEN 1 ELSE 0 END), tested_at DESC, "
                         "id DESC)")}},
        // The window's sorts by the test's heading and by its result, either way, each with the
        // test order within equal texts: the first rows of a million tests are read along them
        // without sorting the table.
        {"records_by_heading_order",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS records_by_heading_order ON records "
                         "(heading_folded, (CASE WHEN tested_at IS NULL THEN 1 ELSE 0 END), "
                         "tested_at DESC, id DESC)")}},
        {"records_by_heading_order_desc",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS records_by_heading_order_desc ON records "
                         "(heading_folded DESC, (CASE WHEN tested_at IS NULL THEN 1 ELSE 0 END), "
                         "tested_at DESC, id DESC)")}},
        {"records_by_result_order",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS records_by_result_order ON records "
                         "(lower(result), (CASE WHEN tested_at IS NULL THEN 1 ELSE 0 END), "
                         "tested_at DESC, id DESC)")}},
        {"records_by_result_order_desc",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS records_by_result_order_desc ON records "
                         "(lower(result) DESC, (CASE WHEN tested_at IS NULL THEN 1 ELSE 0 END), "
                         "tested_at DESC, id DESC)")}},
        // The kinds present, read by skipping from one kind to the next.
        {"records_by_kind",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS records_by_kind ON records (kind)")}},
        // The failed tests of each asset: whether an asset failed is asked of it alone (due
        // dates, the asset list, the window's tree), never of every verdict.
        {"verdicts_failed_by_asset",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS verdicts_failed_by_asset ON verdicts "
                         "(asset_id, record_id) WHERE verdict = 'fail'")},
         2},
        // What the asset list, the due list and the tree want of each asset's tests, a row an
        // asset (and test kind), kept up to date by every edit: made once from the tests.
        {kAssetSummariesIndex, AssetSummariesCreate(), 2},
        // The tests of an asset in the order of every listing (assignments keep the test
        // time): the newest tests of a verdict, which only tests of an asset have, are found
        // without passing the tests of no asset.
        {kAssignmentsTestOrderIndex,
         {QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON assignments ((CASE WHEN tested_at IS "
                         "NULL THEN 1 ELSE 0 END), tested_at DESC, record_id DESC)")
              .arg(QLatin1String(kAssignmentsTestOrderIndex))},
         2},
        // The downloads that held a test, in their order: the window's downloads column.
        {"download_records_by_record_download",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS download_records_by_record_download ON "
                         "download_records (record_id, download_id)")}},
    };
    if (dialect.engine() == LibraryLocation::Engine::SQLite && fullTextSearch) {
        // Runs of three letters of each test's texts, read from the records themselves (no
        // copy of the texts); triggers follow every change of the records, whichever program
        // makes it.
        indexes.push_back(
            {"records_search",
             {QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS records_search USING fts5 ("
                             "heading_folded, date_text, result, content = 'records', "
                             "content_rowid = 'id', tokenize = 'trigram', detail = 'none')"),
              QStringLiteral("CREATE TRIGGER IF NOT EXISTS records_search_added AFTER INSERT ON "
                             "records BEGIN INSERT INTO records_search (rowid, heading_folded, "
                             "date_text, result) VALUES (new.id, new.heading_folded, "
                             "new.date_text, new.result); END"),
              QStringLiteral("CREATE TRIGGER IF NOT EXISTS records_search_removed AFTER DELETE "
                             "ON records BEGIN INSERT INTO records_search (records_search, rowid, "
                             "heading_folded, date_text, result) VALUES ('delete', old.id, "
                             "old.heading_folded, old.date_text, old.result); END"),
              RecordsSearchChangedTrigger(),
              QStringLiteral("INSERT INTO records_search (records_search) VALUES ('rebuild')")}});
    }
    if (dialect.engine() == LibraryLocation::Engine::PostgreSQL) {
        // The values of each quantity by name as --value compares them: the planner's statistics
        // of the names tell it how many tests a range selects (without them it guesses a few
        // and sorts every test that has one), and a rare range is read along it.
        indexes.push_back(
            {"quantities_by_name_value",
             {QStringLiteral("CREATE INDEX IF NOT EXISTS quantities_by_name_value ON quantities "
                             "(lower(name), value)"),
              QStringLiteral("ANALYZE quantities")}});
        // Runs of three letters of the texts a search compares, as it compares them: the
        // planner narrows a search for a rare word to the few tests that can hold it. The
        // extension is trusted: a role that may create objects in the database may create it.
        // The statistics of the indexed expressions let the planner tell a rare word from a
        // common one.
        indexes.push_back(
            {"records_search",
             {QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
              QStringLiteral("CREATE INDEX IF NOT EXISTS records_search ON records USING gin "
                             "(heading_folded gin_trgm_ops, lower(date_text) gin_trgm_ops, "
                             "lower(result) gin_trgm_ops)"),
              QStringLiteral("ANALYZE records")},
             1,
             "the search falls back to a scan of every test"});
    }
    // The window's sort by the number of downloads that held each test, either way, with the
    // test order within equal counts: the count kept beside each test by triggers, made once
    // for the tests already there (after the search index's trigger no longer follows it).
    const SchemaColumn downloadCount{"records", kDownloadCountColumn, "INTEGER NOT NULL DEFAULT 0"};
    indexes.push_back({kDownloadOrderIndex, DownloadCountsCreate(dialect, fullTextSearch), 1,
                       nullptr, downloadCount});
    indexes.push_back(
        {kDownloadOrderDescIndex,
         {QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON records (download_count DESC, (CASE "
                         "WHEN tested_at IS NULL THEN 1 ELSE 0 END), tested_at DESC, id DESC)")
              .arg(QLatin1String(kDownloadOrderDescIndex))},
         1,
         nullptr,
         downloadCount});
    return indexes;
}

QString RecordsSearchChangedTrigger() {
    // Only a change of the texts it indexes: a change of the downloads' count leaves them.
    return QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS records_search_changed AFTER UPDATE OF heading_folded, "
        "date_text, result ON records BEGIN INSERT INTO records_search (records_search, rowid, "
        "heading_folded, date_text, result) VALUES ('delete', old.id, old.heading_folded, "
        "old.date_text, old.result); INSERT INTO records_search (rowid, heading_folded, "
        "date_text, result) VALUES (new.id, new.heading_folded, new.date_text, new.result); END");
}

bool HasSchemaIndexes(RecordLibrary& library, std::initializer_list<const char*> names) {
    QSqlQuery present(library.database());
    present.setForwardOnly(true);
    if (!present.exec(library.dialect().indexNamesQuery())) {
        throw LibraryError("the record library " + library.location().describe() +
                           " cannot be read: " + present.lastError().text().toStdString());
    }
    QStringList listed;
    while (present.next()) {
        listed << present.value(0).toString();
    }
    return std::all_of(names.begin(), names.end(),
                       [&](const char* name) { return listed.contains(QLatin1String(name)); });
}

} // namespace varne::library
