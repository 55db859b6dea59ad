#include "library/FailedAssets.h"

#include "library/AssetSummaries.h"
#include "library/Assets.h"
#include "library/LibraryStatement.h"

#include <algorithm>

namespace varne::library {

namespace {

void addKind(FailedKinds& failed, const std::string& kind) {
    const auto at = std::lower_bound(failed.kinds.begin(), failed.kinds.end(), kind);
    if (at == failed.kinds.end() || *at != kind) {
        failed.kinds.insert(at, kind);
    }
}

void keepEarlier(std::optional<QDate>& since, const std::optional<QDate>& other) {
    if (other && (!since || *other < *since)) {
        since = other;
    }
}

// The latest test of asset `k.asset_id` checked on a rule of kind `k.kind`, its checks of it
// having passed or failed, among its dated tests (`dated`) or its undated ones, along the index
// of assignments by asset and test time: the first such test ends the search.
QString latestOfKindSql(bool dated) {
    return QStringLiteral(
               "(SELECT s.record_id FROM assignments s JOIN verdicts v ON v.record_id = "
               "s.record_id AND v.asset_id = s.asset_id WHERE s.asset_id = k.asset_id AND "
               "s.tested_at IS ") +
           (dated ? QStringLiteral("NOT NULL") : QStringLiteral("NULL")) +
           QStringLiteral(" AND EXISTS (SELECT 1 FROM checks c JOIN check_rules r ON r.id = "
                          "c.rule_id WHERE c.record_id = s.record_id AND c.verdict IN ('pass', "
                          "'fail') AND LOWER(r.test_kind) = LOWER(k.kind)) ORDER BY ") +
           (dated ? QStringLiteral("s.tested_at DESC, ") : QString()) +
           QStringLiteral("s.record_id DESC LIMIT 1)");
}

// The rows of FailedAssets worked out from the tests: asset, kind, the time of its latest test.
QString workedOutFailedKindsSql() {
    return QStringLiteral("SELECT l.asset_id, l.kind, t.tested_at FROM (SELECT k.asset_id, k.kind, "
                          "COALESCE(") +
           latestOfKindSql(true) + QStringLiteral(", ") + latestOfKindSql(false) +
           QStringLiteral(
               ") AS latest FROM (SELECT e.asset_id, MIN(e.test_kind) AS kind FROM expectations "
               "e WHERE e.asset_id IN (SELECT fa.id FROM assets fa WHERE EXISTS (SELECT 1 FROM "
               "verdicts f JOIN assignments fs ON fs.record_id = f.record_id AND fs.asset_id = "
               "f.asset_id WHERE f.asset_id = fa.id AND fs.asset_id = fa.id AND f.verdict = "
               "'fail')) GROUP BY e.asset_id, LOWER(e.test_kind)) k) l JOIN assignments t ON "
               "t.record_id = l.latest WHERE EXISTS (SELECT 1 FROM checks c JOIN check_rules r "
               "ON r.id = c.rule_id WHERE c.record_id = t.record_id AND c.verdict = 'fail' AND "
               "LOWER(r.test_kind) = LOWER(l.kind))");
}

// The same rows from the latest test of each asset and kind that the library keeps
// (AssetSummaries.h): only those that failed are read, along their own index, each joined to the
// expectations of its kind (the cross join keeps SQLite from reading every expectation instead).
// A kept test that failed a check has a failed verdict, which the program makes from its checks.
const QString kKeptFailedKindsSql = QStringLiteral(
    "SELECT l.asset_id, MIN(e.test_kind), l.tested_at FROM asset_kind_latest_tests l CROSS JOIN "
    "expectations e WHERE l.failed = 1 AND e.asset_id = l.asset_id AND LOWER(e.test_kind) = "
    "l.test_kind AND EXISTS (SELECT 1 FROM assets fa WHERE fa.id = l.asset_id) GROUP BY "
    "l.asset_id, l.test_kind, l.tested_at");

} // namespace

std::unordered_map<std::int64_t, FailedKinds> FailedAssets(RecordLibrary& library) {
    // Each kind of the expectations of each asset with a failed test, its latest test of that
    // kind (a dated one before any without a real date), kept when a check of that kind failed
    // there. Whether an asset has a failed test is asked of each asset along the index of
    // failed verdicts by asset (or of its tests by time, where that index is not yet made):
    // never by reading every verdict.
    LibraryStatement q(library, HasAssetSummaries(library) ? kKeptFailedKindsSql
                                                           : workedOutFailedKindsSql());
    std::unordered_map<std::int64_t, FailedKinds> out;
    while (q.next()) {
        FailedKinds& failed = out[q.value(0).toLongLong()];
        addKind(failed, q.value(1).toString().toStdString());
        if (!q.value(2).isNull()) {
            keepEarlier(failed.since, TestDateOf(q.value(2).toString().toStdString()));
        }
    }
    return out;
}

void AddFailure(std::optional<FailedKinds>& into, const FailedKinds& other) {
    if (!into) {
        into = other;
        return;
    }
    for (const std::string& kind : other.kinds) {
        addKind(*into, kind);
    }
    keepEarlier(into->since, other.since);
}

std::string FailureText(const FailedKinds& failed) {
    if (failed.kinds.size() == 1) {
        return "the latest " + failed.kinds.front() + " test failed";
    }
    std::string text = "the latest tests of ";
    for (std::size_t i = 0; i < failed.kinds.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == failed.kinds.size() ? " and " : ", ") + failed.kinds[i];
    }
    return text + " failed";
}

} // namespace varne::library
