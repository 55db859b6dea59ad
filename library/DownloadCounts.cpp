/*
 * Keeps records.download_count equal to the number of distinct downloads whose slots name each
 * test. DownloadCountsCreate builds the triggers: row triggers from countChange on SQLite, and on
 * PostgreSQL statement triggers from countChangeSql plus a TRUNCATE trigger. It then recounts and
 * makes the order index last. MiscountedTests and RecountDownloads check and repair the counts,
 * and both do nothing where records lacks the column.
 */
#include "library/DownloadCounts.h"

#include "library/LibraryError.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace varne::library {

namespace {

// SQLite runs a row trigger as each row changes: a download slot's test counted once for its
// download, unless another slot of the same download names it too (kept by `otherSlots`, over
// `download_records d`).
QString countChange(const QString& change, const QString& row, const QString& otherSlots) {
    // The NOT EXISTS makes the count follow downloads, not slots: the count moves by one only when
    // no other slot of that download names the test. `row` is the trigger's alias, new or old.
    return QStringLiteral("UPDATE records SET download_count = download_count %1 1 WHERE id = "
                          "%2.record_id AND NOT EXISTS (SELECT 1 FROM download_records d WHERE "
                          "d.download_id = %2.download_id AND d.record_id = %2.record_id%3)")
        .arg(change, row, otherSlots);
}

QString counted(const QString& row) {
    // After an insert the new slot is already in the table, so its own slot is left out. Inserting
    // slot 2 of a download whose slot 1 already names test 5 finds slot 1 and leaves the count as
    // it is.
    return countChange(QStringLiteral("+"), row, QStringLiteral(" AND d.slot <> %1.slot").arg(row));
}

QString uncounted(const QString& row) {
    // After a delete the old slot is gone, so no slot is left out: deleting one of two slots that
    // name the same test in one download finds the other and keeps the count.
    return countChange(QStringLiteral("-"), row, QString());
}

// Each test's count made from its downloads, where it differs: the tests the downloads held,
// then those they hold none of.
QStringList recountSql(const SqlDialect& dialect) {
    // Run second: the PostgreSQL update only reaches tests present in download_records, so this
    // statement zeroes the tests that no slot names any more.
    const QString none = QStringLiteral(
        "UPDATE records SET download_count = 0 WHERE download_count <> 0 AND NOT EXISTS (SELECT 1 "
        "FROM download_records dr WHERE dr.record_id = records.id)");
    if (dialect.engine() == LibraryLocation::Engine::PostgreSQL) {
        return {QStringLiteral("UPDATE records SET download_count = c.downloads FROM (SELECT "
                               "record_id, COUNT(DISTINCT download_id) AS downloads FROM "
                               "download_records GROUP BY record_id) c WHERE c.record_id = "
                               "records.id AND records.download_count <> c.downloads"),
                none};
    }
    // The count serves both as the new value and in the WHERE, so tests whose count is already
    // right are not written.
    const QString count = QStringLiteral("(SELECT COUNT(DISTINCT dr.download_id) FROM "
                                         "download_records dr WHERE dr.record_id = records.id)");
    return {QStringLiteral("UPDATE records SET download_count = ") + count +
                QStringLiteral(" WHERE download_count <> ") + count,
            none};
}

// The change of the counts of the tests whose slots a statement added and removed (the slots
// of `added` and `removed`, either of them none), each test's count going up by the downloads
// that hold it now and held it not before, down by those that held it and hold it no more.
QString countChangeSql(const QString& added, const QString& removed) {
    // For each (download, test) pair the statement touched, `now` is its slot count after the
    // statement and now - added + removed is its count before. A test's change sums, over those
    // downloads, "held now" minus "held before". A download that held test 5 in one slot and gains
    // a second: now 2, before 1, change 0. Gaining the first slot: now 1, before 0, change +1.
    return QStringLiteral(
               "WITH a AS (SELECT download_id, record_id, COUNT(*) AS n FROM %1 x GROUP BY "
               "download_id, record_id), o AS (SELECT download_id, record_id, COUNT(*) AS n FROM "
               "%2 x GROUP BY download_id, record_id), k AS (SELECT download_id, record_id FROM a "
               "UNION SELECT download_id, record_id FROM o), p AS (SELECT k.record_id, (SELECT "
               "COUNT(*) FROM download_records d WHERE d.record_id = k.record_id AND "
               "d.download_id = k.download_id) AS now, COALESCE(a.n, 0) AS added, COALESCE(o.n, "
               "0) AS removed FROM k LEFT JOIN a ON a.download_id = k.download_id AND "
               "a.record_id = k.record_id LEFT JOIN o ON o.download_id = k.download_id AND "
               "o.record_id = k.record_id) UPDATE records SET download_count = download_count + "
               "c.change FROM (SELECT record_id, SUM((CASE WHEN now > 0 THEN 1 ELSE 0 END) - "
               "(CASE WHEN now - added + removed > 0 THEN 1 ELSE 0 END)) AS change FROM p GROUP BY "
               "record_id) c WHERE records.id = c.record_id AND c.change <> 0")
        .arg(added, removed);
}

// Asks the driver for the records table's columns, so that no count query runs against a library
// without the column.
bool hasCountColumn(RecordLibrary& library) {
    return library.database()
        .record(QStringLiteral("records"))
        .contains(QLatin1String(kDownloadCountColumn));
}

} // namespace

QStringList DownloadCountsCreate(const SqlDialect& dialect, bool fullTextSearch) {
    QStringList statements;
    if (dialect.engine() == LibraryLocation::Engine::PostgreSQL) {
        // Once a statement, over the slots it added and removed: the server runs a row trigger
        // after its statement, when a test held twice by a download it adds looks held already.
        // Emptying the table at once (TRUNCATE, which no row trigger sees) empties every count.
        const QString none = QStringLiteral("(SELECT download_id, record_id FROM "
                                            "download_records WHERE false)");
        // One entry per trigger: its name (also its function's), its event, its REFERENCING
        // clause, and the tables read as added and removed. An INSERT has no old rows and a DELETE
        // no new ones, so that side is `none`, a query with the same columns and no rows.
        const struct {
            const char* name;
            const char* event;
            const char* referencing;
            QString added;
            QString removed;
        } changes[] = {
            {"download_records_added", "INSERT", "NEW TABLE AS added", QStringLiteral("added"),
             none},
            {"download_records_removed", "DELETE", "OLD TABLE AS removed", none,
             QStringLiteral("removed")},
            {"download_records_changed", "UPDATE", "OLD TABLE AS removed NEW TABLE AS added",
             QStringLiteral("added"), QStringLiteral("removed")},
        };
        // The function is replaced and the trigger dropped before it is made, so running these
        // statements again leaves one trigger of each name.
        for (const auto& change : changes) {
            statements << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger "
                                         "LANGUAGE plpgsql AS $body$ BEGIN ")
                                  .arg(QLatin1String(change.name)) +
                              countChangeSql(change.added, change.removed) +
                              QStringLiteral("; RETURN NULL; END $body$")
                       << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON download_records")
                              .arg(QLatin1String(change.name))
                       << QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON download_records "
                                         "REFERENCING %3 FOR EACH STATEMENT EXECUTE PROCEDURE "
                                         "%1()")
                              .arg(QLatin1String(change.name), QLatin1String(change.event),
                                   QLatin1String(change.referencing));
        }
        // After a TRUNCATE no slot remains, so every nonzero count becomes 0 without any counting.
        statements << QStringLiteral("CREATE OR REPLACE FUNCTION download_records_emptied() "
                                     "RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN UPDATE "
                                     "records SET download_count = 0 WHERE download_count <> 0; "
                                     "RETURN NULL; END $body$")
                   << QStringLiteral("DROP TRIGGER IF EXISTS download_records_emptied ON "
                                     "download_records")
                   << QStringLiteral("CREATE TRIGGER download_records_emptied AFTER TRUNCATE ON "
                                     "download_records FOR EACH STATEMENT EXECUTE PROCEDURE "
                                     "download_records_emptied()");
    } else {
        if (fullTextSearch) {
            // A changed count leaves the texts of the search index as they are.
            statements << QStringLiteral("DROP TRIGGER IF EXISTS records_search_changed")
                       << RecordsSearchChangedTrigger();
        }
        // Made only where missing. The update trigger's WHEN skips updates that keep both
        // download_id and record_id; otherwise it uncounts the old pair first, then counts the new
        // one.
        statements << QStringLiteral("CREATE TRIGGER IF NOT EXISTS download_records_counted AFTER "
                                     "INSERT ON download_records BEGIN ") +
                          counted(QStringLiteral("new")) + QStringLiteral("; END")
                   << QStringLiteral(
                          "CREATE TRIGGER IF NOT EXISTS download_records_uncounted AFTER "
                          "DELETE ON download_records BEGIN ") +
                          uncounted(QStringLiteral("old")) + QStringLiteral("; END")
                   << QStringLiteral(
                          "CREATE TRIGGER IF NOT EXISTS download_records_recounted AFTER "
                          "UPDATE OF download_id, record_id ON download_records WHEN "
                          "old.download_id <> new.download_id OR old.record_id <> "
                          "new.record_id BEGIN ") +
                          uncounted(QStringLiteral("old")) + QStringLiteral("; ") +
                          counted(QStringLiteral("new")) + QStringLiteral("; END");
    }
    // The counts of slots already present are set after the triggers are made, and the first order
    // index comes last. Run in list order, its presence, which KeepsDownloadCounts checks, means
    // the statements before it have run.
    statements << recountSql(dialect);
    statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON records (download_count, "
                                 "(CASE WHEN tested_at IS NULL THEN 1 ELSE 0 END), tested_at "
                                 "DESC, id DESC)")
                      .arg(QLatin1String(kDownloadOrderIndex));
    return statements;
}

QString CountedDownloadsSql() {
    return QStringLiteral("(SELECT COUNT(DISTINCT dr.download_id) FROM download_records dr "
                          "WHERE dr.record_id = r.id)");
}

bool KeepsDownloadCounts(RecordLibrary& library) {
    return HasSchemaIndex(library, kDownloadOrderIndex);
}

long long MiscountedTests(RecordLibrary& library) {
    // Without the column nothing is compared and no query runs.
    if (!hasCountColumn(library)) {
        return 0;
    }
    LibraryStatement count(library, QStringLiteral("SELECT COUNT(*) FROM records r WHERE "
                                                   "r.download_count <> ") +
                                        CountedDownloadsSql());
    // A query that gives no row counts as 0.
    return count.next() ? count.value(0).toLongLong() : 0;
}

void RecountDownloads(RecordLibrary& library) {
    if (!hasCountColumn(library)) {
        return;
    }
    // The statements run in recountSql's order, the zeroing one last.
    for (const QString& sql : recountSql(library.dialect())) {
        WriteStatement(library, sql);
    }
}

} // namespace varne::library
