#include "library/DueDates.h"

#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/DueRollUp.h"
#include "library/LibraryStatement.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace varne::library {

std::string_view DueStateText(DueState state) {
    switch (state) {
    case DueState::NeverTested:
        return "never tested";
    case DueState::Overdue:
        return "overdue";
    case DueState::Due:
        return "due";
    }
    return "due";
}

QString LatestCountedTestSql() {
    // A test that failed does not count: the asset stays due. The index of assignments by asset
    // and test time gives the newest first, and the first that did not fail ends the search.
    return QStringLiteral("(SELECT s.tested_at FROM assignments s WHERE s.asset_id = a.id AND "
                          "s.tested_at IS NOT NULL AND NOT EXISTS (SELECT 1 FROM verdicts v "
                          "WHERE v.record_id = s.record_id AND v.asset_id = s.asset_id AND "
                          "v.verdict = 'fail') ORDER BY s.tested_at DESC LIMIT 1)");
}

std::vector<DueAsset> DueAssets(RecordLibrary& library, const QDate& today, int withinDays) {
    // Every asset: a function's tests count for the asset it belongs to (RollUpDue), whatever
    // interval each has.
    LibraryStatement q(library, QStringLiteral("SELECT a.id, a.path, a.path_folded, "
                                               "a.interval_months, ") +
                                    LatestCountedTestSql() +
                                    QStringLiteral(", a.parent_id, a.kind, CASE WHEN EXISTS "
                                                   "(SELECT 1 FROM assignments o WHERE "
                                                   "o.asset_id = a.id) THEN 1 ELSE 0 END "
                                                   "FROM assets a"));
    const QDate last = today.addDays(withinDays);
    struct Row {
        DueAsset due;
        std::string key;
    };
    std::vector<DueFacts> facts;
    std::unordered_map<std::int64_t, Row> named;
    while (q.next()) {
        DueFacts& f = facts.emplace_back();
        f.id = q.value(0).toLongLong();
        if (!q.value(3).isNull()) {
            f.intervalMonths = q.value(3).toInt();
        }
        if (!q.value(4).isNull()) {
            f.latestCounted = TestDateOf(q.value(4).toString().toStdString());
        }
        if (!q.value(5).isNull()) {
            f.parentId = q.value(5).toLongLong();
        }
        f.kind = q.value(6).toString().toStdString();
        f.hasTests = q.value(7).toInt() != 0;
        Row& row = named[f.id];
        row.due.assetId = f.id;
        row.due.path = q.value(1).toString().toStdString();
        row.key = q.value(2).toString().toStdString();
    }
    std::vector<Row> rows;
    for (const auto& [id, rolled] : RollUpDue(facts)) {
        Row row = std::move(named[id]);
        row.due.latestTest = rolled.latestTest;
        if (rolled.neverTested) {
            row.due.state = DueState::NeverTested;
        } else {
            row.due.due = rolled.due;
            if (*row.due.due < today) {
                row.due.state = DueState::Overdue;
            } else if (*row.due.due <= last) {
                row.due.state = DueState::Due;
            } else {
                continue;
            }
        }
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const auto order = [](const Row& r) {
            return std::tuple(static_cast<int>(r.due.state),
                              r.due.due.value_or(QDate()).toJulianDay(), r.key);
        };
        return order(a) < order(b);
    });
    std::vector<DueAsset> out;
    out.reserve(rows.size());
    for (Row& row : rows) {
        out.push_back(std::move(row.due));
    }
    return out;
}

} // namespace varne::library
