#include "library/TestList.h"

#include "assessment/Verdict.h"
#include "library/DownloadCounts.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/Schema.h"
#include "library/StoredVerdicts.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace varne::library {

namespace {

// The path of the asset that `records r` belongs to; NULL for none.
QString assetPathSql() {
    return QStringLiteral("(SELECT a.path FROM assignments s JOIN assets a ON a.id = s.asset_id "
                          "WHERE s.record_id = r.id)");
}

// The number of notes on the test of `records r`.
QString noteCountSql() {
    return QStringLiteral("(SELECT COUNT(*) FROM notes n WHERE n.record_id = r.id)");
}

// The order as SQL over `records r`: the column sorted, then the test order. The downloads are
// those the library keeps count of beside each test where it does (the same numbers).
QString orderSql(RecordLibrary& library, const RecordFilter& filter, const TestListOrder& order) {
    const QString direction = order.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    const QString testOrder = TestOrderSql(filter);
    // The test order reversed: the oldest first, the undated first of all.
    const QString reversedTestOrder =
        filter.since || filter.until
            ? QStringLiteral("r.tested_at ASC, r.id ASC")
            : QStringLiteral("(CASE WHEN r.tested_at IS NULL THEN 1 ELSE 0 END) DESC, "
                             "r.tested_at ASC, r.id ASC");
    switch (order.column) {
    case TestListColumn::Id:
        return QStringLiteral("r.fingerprint") + direction;
    case TestListColumn::Asset:
        // The tests of no asset first in the ascending order, on every engine.
        return QStringLiteral("COALESCE((SELECT a.path_folded FROM assignments s JOIN assets a "
                              "ON a.id = s.asset_id WHERE s.record_id = r.id), '')") +
               direction + QStringLiteral(", ") + testOrder;
    case TestListColumn::Test:
        return QStringLiteral("r.heading_folded") + direction + QStringLiteral(", ") + testOrder;
    case TestListColumn::Result:
        return QStringLiteral("lower(r.result)") + direction + QStringLiteral(", ") + testOrder;
    case TestListColumn::Verdict:
        return VerdictColumnSql() + direction + QStringLiteral(", ") + testOrder;
    case TestListColumn::Notes:
        return noteCountSql() + direction + QStringLiteral(", ") + testOrder;
    case TestListColumn::Downloads:
        return (KeepsDownloadCounts(library) ? QStringLiteral("r.download_count")
                                             : CountedDownloadsSql()) +
               direction + QStringLiteral(", ") + testOrder;
    case TestListColumn::Time:
        break;
    }
    return order.descending ? testOrder : reversedTestOrder;
}

// Some tests of a sorted list, in the list's order: a list of every test sorted by a column that
// most tests share a few values of (an asset or none, a verdict, a number of notes) is a few runs
// one after another, each read along an index and stopped after the rows wanted, instead of a
// sort of every test.
struct ListRun {
    QString ids;   // the ids of the run's tests, in order
    QString count; // how many tests the run holds
};

// The run of the tests of `verdict` (pass or fail), in the test order. Such a test belongs to
// the asset it was assessed for: the run is read along the assignments, which keep the test time
// in that order, without passing the tests of no asset (most of the newest, often).
ListRun assessedRun(const QString& verdict) {
    const QString assessed =
        QStringLiteral("FROM assignments s WHERE (SELECT v.verdict FROM verdicts v WHERE "
                       "v.record_id = s.record_id AND v.asset_id = s.asset_id) = '%1'")
            .arg(verdict);
    return {QStringLiteral("SELECT s.record_id ") + assessed +
                QStringLiteral(" ORDER BY (CASE WHEN s.tested_at IS NULL THEN 1 ELSE 0 END), "
                               "s.tested_at DESC, s.record_id DESC"),
            QStringLiteral("SELECT COUNT(*) ") + assessed};
}

// The runs of a list of every test in `order`; none when the list is one statement.
// `assignmentsInOrder`: the library has the index of the assignments in the test order.
std::vector<ListRun> runsOf(const TestListOrder& order, bool assignmentsInOrder) {
    const QString testOrder = TestOrderSql({});
    const auto run = [&](const QString& tests, const QString& sortedBy = {}) {
        return ListRun{QStringLiteral("SELECT r.id ") + tests + QStringLiteral(" ORDER BY ") +
                           sortedBy + testOrder,
                       QStringLiteral("SELECT COUNT(*) ") + tests};
    };
    const QString direction = order.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    std::vector<ListRun> runs;
    switch (order.column) {
    case TestListColumn::Asset:
        // The tests of no asset (an empty path, first in the ascending order), then each asset's
        // tests, the assets in the order of their paths.
        runs.push_back(run(QStringLiteral(
            "FROM records r WHERE NOT EXISTS (SELECT 1 FROM assignments s JOIN assets a ON a.id "
            "= s.asset_id WHERE s.record_id = r.id)")));
        runs.push_back(run(QStringLiteral("FROM assets a JOIN assignments s ON s.asset_id = a.id "
                                          "JOIN records r ON r.id = s.record_id"),
                           QStringLiteral("a.path_folded") + direction + QStringLiteral(", ")));
        break;
    case TestListColumn::Verdict: {
        // Each verdict's tests, the verdicts in the order of their texts (the program stores no
        // others; a test without one is not assessed).
        std::vector<std::string_view> verdicts;
        for (const auto verdict : {assessment::Verdict::Pass, assessment::Verdict::Fail,
                                   assessment::Verdict::NotAssessed}) {
            verdicts.push_back(assessment::VerdictText(verdict));
        }
        std::sort(verdicts.begin(), verdicts.end());
        const std::string_view notAssessed =
            assessment::VerdictText(assessment::Verdict::NotAssessed);
        for (const std::string_view verdict : verdicts) {
            const QString text =
                QString::fromLatin1(verdict.data(), static_cast<qsizetype>(verdict.size()));
            runs.push_back(assignmentsInOrder && verdict != notAssessed
                               ? assessedRun(text)
                               : run(QStringLiteral("FROM records r WHERE ") + VerdictColumnSql() +
                                     QStringLiteral(" = '%1'").arg(text)));
        }
        break;
    }
    case TestListColumn::Notes:
        // The tests without notes (most of them), then the few with notes by their number.
        runs.push_back(run(QStringLiteral(
            "FROM records r WHERE NOT EXISTS (SELECT 1 FROM notes n WHERE n.record_id = r.id)")));
        runs.push_back(run(QStringLiteral("FROM (SELECT n.record_id, COUNT(*) AS notes FROM notes "
                                          "n GROUP BY n.record_id) noted JOIN records r ON r.id = "
                                          "noted.record_id"),
                           QStringLiteral("noted.notes") + direction + QStringLiteral(", ")));
        break;
    default:
        return {};
    }
    if (order.descending) {
        std::reverse(runs.begin(), runs.end());
    }
    return runs;
}

// The `rows` tests of the runs from the `offset`-th on.
std::vector<qlonglong> readRuns(RecordLibrary& library, const std::vector<ListRun>& runs,
                                qlonglong offset, qlonglong rows) {
    std::vector<qlonglong> ids;
    for (const ListRun& run : runs) {
        const qlonglong wanted = rows - static_cast<qlonglong>(ids.size());
        if (wanted <= 0) {
            break;
        }
        LibraryStatement page(
            library, run.ids + QStringLiteral(" LIMIT %1 OFFSET %2").arg(wanted).arg(offset));
        const std::size_t before = ids.size();
        while (page.next()) {
            ids.push_back(page.value(0).toLongLong());
        }
        if (ids.size() > before) {
            offset = 0; // the page goes on at the next run's first test
        } else if (offset > 0) {
            // The whole run lies before the page: counted only then.
            LibraryStatement count(library, run.count);
            offset =
                std::max<qlonglong>(0, offset - (count.next() ? count.value(0).toLongLong() : 0));
        }
    }
    return ids;
}

// The filter's conditions; with a limit, the newest tests it selects, to be listed in any order.
FilterSql limitedConditions(RecordLibrary& library, const RecordFilter& filter) {
    FilterSql conditions = FilterConditions(library, filter);
    if (filter.limit) {
        conditions.where = QStringLiteral(" WHERE r.id IN (SELECT r.id FROM records r") +
                           conditions.where + QStringLiteral(" ORDER BY ") + TestOrderSql(filter) +
                           QStringLiteral(" LIMIT %1)").arg(*filter.limit);
    }
    return conditions;
}

} // namespace

bool SelectsEveryTest(RecordLibrary& library, const RecordFilter& filter) {
    return FilterConditions(library, filter).where.isEmpty();
}

std::vector<qlonglong> TestListPage(RecordLibrary& library, const RecordFilter& filter,
                                    const TestListOrder& order, qlonglong offset, qlonglong rows) {
    const FilterSql conditions = limitedConditions(library, filter);
    if (conditions.where.isEmpty()) {
        const bool verdicts = order.column == TestListColumn::Verdict &&
                              HasSchemaIndex(library, kAssignmentsTestOrderIndex);
        if (const auto runs = runsOf(order, verdicts); !runs.empty()) {
            return readRuns(library, runs, offset, rows);
        }
    }
    // Along the order's index alone: skipping to a page far down reads no more than the index
    // up to it.
    LibraryStatement query(library,
                           QStringLiteral("SELECT r.id FROM records r") + conditions.where +
                               QStringLiteral(" ORDER BY ") + orderSql(library, filter, order) +
                               QStringLiteral(" LIMIT %1 OFFSET %2").arg(rows).arg(offset),
                           conditions.values);
    std::vector<qlonglong> ids;
    ids.reserve(static_cast<std::size_t>(std::max<qlonglong>(rows, 0)));
    while (query.next()) {
        ids.push_back(query.value(0).toLongLong());
    }
    return ids;
}

bool SortsAlongIndexes(RecordLibrary& library, const RecordFilter& filter, TestListColumn column) {
    if (column == TestListColumn::Time || column == TestListColumn::Id) {
        return true;
    }
    if (!limitedConditions(library, filter).where.isEmpty()) {
        return false;
    }
    switch (column) {
    case TestListColumn::Test:
        return HasSchemaIndexes(library,
                                {"records_by_heading_order", "records_by_heading_order_desc"});
    case TestListColumn::Result:
        return HasSchemaIndexes(library,
                                {"records_by_result_order", "records_by_result_order_desc"});
    case TestListColumn::Notes:
        // The tests without notes, most of them, fill a page after a few steps of the test order.
        return HasSchemaIndex(library, "records_by_test_order");
    case TestListColumn::Downloads:
        // Along the counts the library keeps: without them, a sort of every test.
        return HasSchemaIndexes(library, {kDownloadOrderIndex, kDownloadOrderDescIndex});
    default:
        // The tests of no asset, and those of each verdict, are found along the test order as
        // many steps apart as they are rare: none of them in a library of assigned tests, or of
        // tests never assessed, means a walk through every test.
        return false;
    }
}

std::vector<TestListRow> TestListRows(RecordLibrary& library, std::span<const qlonglong> ids) {
    std::vector<TestListRow> rows;
    rows.reserve(ids.size());
    std::unordered_map<qlonglong, std::size_t> indexOf;
    QStringList idList;
    for (const qlonglong id : ids) {
        indexOf.emplace(id, rows.size());
        idList << QString::number(id);
        TestListRow row;
        row.id = id;
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        return rows;
    }
    LibraryStatement query(
        library,
        QStringLiteral("SELECT r.id, r.fingerprint, r.date_text, r.heading, r.result, ") +
            CountedDownloadsSql() +
            QStringLiteral(", (SELECT d.local_time FROM download_records dr JOIN downloads d ON "
                           "d.id = dr.download_id WHERE dr.record_id = r.id ORDER BY "
                           "d.downloaded_at, d.id LIMIT 1), ") +
            assetPathSql() + QStringLiteral(", ") + noteCountSql() +
            QStringLiteral(", (SELECT n.text FROM notes n WHERE n.record_id = r.id ORDER BY "
                           "n.written_at DESC, n.id DESC LIMIT 1), ") +
            VerdictColumnSql() + QStringLiteral(" FROM records r WHERE r.id IN (") +
            idList.join(QLatin1Char(',')) + QLatin1Char(')'));
    while (query.next()) {
        const auto found = indexOf.find(query.value(0).toLongLong());
        if (found == indexOf.end()) {
            continue;
        }
        TestListRow& row = rows[found->second];
        row.fingerprint = query.value(1).toString();
        row.dateText = query.value(2).toString();
        row.headingText = query.value(3).toString();
        row.resultText = query.value(4).toString();
        row.downloads = query.value(5).toInt();
        row.firstDownloadLocalTime = query.value(6).toString();
        row.asset = query.value(7).toString();
        row.notes = query.value(8).toInt();
        row.latestNote = query.value(9).toString();
        row.verdict = query.value(10).toString();
    }
    return rows;
}

std::vector<std::string> TestListFingerprints(RecordLibrary& library, const RecordFilter& filter,
                                              const TestListOrder& order) {
    const FilterSql conditions = limitedConditions(library, filter);
    LibraryStatement query(library,
                           QStringLiteral("SELECT r.fingerprint FROM records r") +
                               conditions.where + QStringLiteral(" ORDER BY ") +
                               orderSql(library, filter, order),
                           conditions.values);
    std::vector<std::string> fingerprints;
    while (query.next()) {
        fingerprints.push_back(query.value(0).toString().toStdString());
    }
    return fingerprints;
}

qlonglong CountSelectedTests(RecordLibrary& library, const RecordFilter& filter, qlonglong after,
                             qlonglong upTo) {
    const FilterSql conditions = FilterConditions(library, filter);
    QVariantList values = conditions.values;
    values << after << upTo;
    LibraryStatement count(
        library,
        QStringLiteral("SELECT COUNT(*) FROM records r") + conditions.where +
            (conditions.where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
            QStringLiteral("r.id > ? AND r.id <= ?"),
        values);
    if (!count.next()) {
        return 0;
    }
    return count.value(0).toLongLong();
}

} // namespace varne::library
