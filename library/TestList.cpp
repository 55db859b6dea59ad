#include "library/TestList.h"

#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/StoredVerdicts.h"

#include <algorithm>
#include <unordered_map>

namespace varne::library {

namespace {

// The number of downloads that held the test of `records r`.
QString downloadCountSql() {
    return QStringLiteral("(SELECT COUNT(DISTINCT dr.download_id) FROM download_records dr "
                          "WHERE dr.record_id = r.id)");
}

// The path of the asset that `records r` belongs to; NULL for none.
QString assetPathSql() {
    return QStringLiteral("(SELECT a.path FROM assignments s JOIN assets a ON a.id = s.asset_id "
                          "WHERE s.record_id = r.id)");
}

// The number of notes on the test of `records r`.
QString noteCountSql() {
    return QStringLiteral("(SELECT COUNT(*) FROM notes n WHERE n.record_id = r.id)");
}

// The order as SQL over `records r`: the column sorted, then the test order.
QString orderSql(const RecordFilter& filter, const TestListOrder& order) {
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
        return downloadCountSql() + direction + QStringLiteral(", ") + testOrder;
    case TestListColumn::Time:
        break;
    }
    return order.descending ? testOrder : reversedTestOrder;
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
    // Along the order's index alone: skipping to a page far down reads no more than the index
    // up to it.
    LibraryStatement query(library,
                           QStringLiteral("SELECT r.id FROM records r") + conditions.where +
                               QStringLiteral(" ORDER BY ") + orderSql(filter, order) +
                               QStringLiteral(" LIMIT %1 OFFSET %2").arg(rows).arg(offset),
                           conditions.values);
    std::vector<qlonglong> ids;
    ids.reserve(static_cast<std::size_t>(std::max<qlonglong>(rows, 0)));
    while (query.next()) {
        ids.push_back(query.value(0).toLongLong());
    }
    return ids;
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
            downloadCountSql() +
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
                               orderSql(filter, order),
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
