/*
 * Decides which assets are failed, never tested, overdue or due within some days, and gives the
 * text of those states, of dates and of latest tests. LatestTestSql and LatestCountedTestSql are
 * pieces of DueAssets's query, which LatestTestOf reads and KeepLater merges. DueAssets reads
 * every asset and folds each function's latest test and failures into its owner. It then rolls due
 * dates up, and keeps and sorts the assets that are due or failed.
 */
#include "library/DueDates.h"

#include "library/AssetPath.h"
#include "library/AssetSummaries.h"
#include "library/Assets.h"
#include "library/DueRollUp.h"
#include "library/LibraryStatement.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace varne::library {

std::string_view DueStateText(DueState state) {
    switch (state) {
    case DueState::Failed:
        return "failed";
    case DueState::NeverTested:
        return "never tested";
    case DueState::Overdue:
        return "overdue";
    case DueState::Due:
        return "due";
    }
    // Reached only for a value outside the named states, which then reads as due.
    return "due";
}

std::string_view DueStateOptionText(DueState state) {
    // The option form differs only for never tested, which takes a hyphen instead of a blank.
    return state == DueState::NeverTested ? "never-tested" : DueStateText(state);
}

std::optional<DueState> ParseDueState(std::string_view text) {
    for (const DueState state : kDueStates) {
        // Either form parses back to its state; any other text gives none.
        if (text == DueStateText(state) || text == DueStateOptionText(state)) {
            return state;
        }
    }
    return std::nullopt;
}

std::optional<DueState> StateOf(const AssetOverview& asset, const QDate& today, int withinDays) {
    // Checked in order of precedence, so a failed asset is failed even when overdue. With
    // withinDays 14, a due date yesterday is overdue, one 14 days ahead is due, and one 15 days
    // ahead gives no state.
    if (asset.failed) {
        return DueState::Failed;
    }
    if (asset.neverTested) {
        return DueState::NeverTested;
    }
    if (!asset.due) {
        return std::nullopt;
    }
    if (*asset.due < today) {
        return DueState::Overdue;
    }
    if (*asset.due <= today.addDays(withinDays)) {
        return DueState::Due;
    }
    return std::nullopt;
}

std::string IsoDateText(const QDate& date) {
    const int year = date.year();
    // The fixed four-digit pattern cannot hold these years or an invalid date, so Qt's ISO text is
    // used for them.
    if (!date.isValid() || year < 0 || year > 9999) {
        return date.toString(Qt::ISODate).toStdString();
    }
    std::string text = "0000-00-00";
    // Writes `digits` digits of value right to left, ending at index `end`, with zeros for the
    // rest. Year 987 at end 3 puts 7, 8, 9 and 0 at indexes 3, 2, 1 and 0, giving 0987.
    const auto put = [&text](std::size_t end, int value, int digits) {
        for (int i = 0; i < digits; ++i, value /= 10) {
            text[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        }
    };
    put(3, year, 4);
    put(6, date.month(), 2);
    put(9, date.day(), 2);
    return text;
}

std::string LatestTestText(const std::optional<LatestTest>& latest) {
    if (!latest) {
        return "-";
    }
    return IsoDateText(latest->date) + " (" +
           std::string(assessment::VerdictText(latest->verdict)) + ")";
}

QString LatestTestSql() {
    // The newest dated test along the index of assignments by asset and test time; its verdict
    // counts only on the asset it belongs to.
    const QString latest = QStringLiteral(
        " FROM assignments s WHERE s.asset_id = a.id AND s.tested_at IS NOT NULL ORDER BY "
        "s.tested_at DESC, s.record_id DESC LIMIT 1)");
    // Both subqueries share one tail with the same order and the record_id tie break, so the date
    // and the verdict come from the same assignment; together they yield two columns. A test with
    // no verdict row for that asset reads as not assessed.
    return QStringLiteral("(SELECT s.tested_at") + latest +
           QStringLiteral(", (SELECT COALESCE((SELECT v.verdict FROM verdicts v WHERE "
                          "v.record_id = s.record_id AND v.asset_id = s.asset_id), "
                          "'not assessed')") +
           latest;
}

std::optional<LatestTest> LatestTestOf(const LibraryStatement& query, int dateColumn) {
    // Reads the date at dateColumn and the verdict at the next column, the pair LatestTestSql
    // yields. A date that does not parse gives no test, and an unknown verdict reads as not
    // assessed.
    if (query.value(dateColumn).isNull()) {
        return std::nullopt;
    }
    const auto date = TestDateOf(query.value(dateColumn).toString().toStdString());
    if (!date) {
        return std::nullopt;
    }
    return LatestTest{*date,
                      assessment::ParseVerdict(query.value(dateColumn + 1).toString().toStdString())
                          .value_or(assessment::Verdict::NotAssessed)};
}

void KeepLater(std::optional<LatestTest>& kept, const std::optional<LatestTest>& other) {
    // Only a strictly later date replaces the kept test, so on equal dates the one kept first
    // stays.
    if (other && (!kept || other->date > kept->date)) {
        kept = other;
    }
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
    const AssetTestColumns columns = AssetTestColumnsOf(library);
    // The column order is 0 id, 1 path, 2 folded path, 3 interval, 4 latest counted date, 5 and 6
    // latest test date and verdict, 7 parent, 8 kind, 9 has tests. The reads below depend on it.
    LibraryStatement q(library, QStringLiteral("SELECT a.id, a.path, a.path_folded, "
                                               "a.interval_months, ") +
                                    columns.counted + QStringLiteral(", ") + columns.latest +
                                    QStringLiteral(", a.parent_id, a.kind, ") + columns.hasTests +
                                    QStringLiteral(" FROM assets a") + columns.join);
    const QDate last = today.addDays(withinDays);
    struct Row {
        DueAsset due;
        std::string key;
    };
    std::vector<DueFacts> facts;
    // Each asset's path and sort key by id, so owners can take their functions' latest tests
    // before the rows are chosen.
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
        if (!q.value(7).isNull()) {
            f.parentId = q.value(7).toLongLong();
        }
        f.kind = q.value(8).toString().toStdString();
        f.hasTests = q.value(9).toInt() != 0;
        Row& row = named[f.id];
        row.due.assetId = f.id;
        row.due.path = q.value(1).toString().toStdString();
        row.key = q.value(2).toString().toStdString();
        row.due.latestTest = LatestTestOf(q, 5);
    }
    // A relay's latest test is the latest of its own and its functions' tests; it failed when
    // it or one of its functions did.
    std::unordered_map<std::int64_t, std::optional<FailedKinds>> failedOf;
    for (auto& [id, failed] : FailedAssets(library)) {
        failedOf[id] = std::move(failed);
    }
    const auto owners = FunctionOwners(facts);
    for (const auto& [function, owner] : owners) {
        KeepLater(named[owner].due.latestTest, named[function].due.latestTest);
        if (const auto found = failedOf.find(function); found != failedOf.end() && found->second) {
            // Copied first: adding the owner's entry may invalidate the iterator.
            const FailedKinds ofFunction = *found->second;
            AddFailure(failedOf[owner], ofFunction);
        }
    }
    const auto rolledUp = RollUpDue(facts);
    std::vector<Row> rows;
    for (const DueFacts& f : facts) {
        if (owners.contains(f.id)) {
            continue; // its relay answers for it
        }
        const auto rolled = rolledUp.find(f.id);
        const auto failed = failedOf.find(f.id);
        const bool hasFailed = failed != failedOf.end() && failed->second;
        // An asset with no entry from RollUpDue and no failure has nothing to list.
        if (rolled == rolledUp.end() && !hasFailed) {
            continue;
        }
        Row row = std::move(named[f.id]);
        if (rolled != rolledUp.end()) {
            row.due.countsFrom = rolled->second.countsFrom;
            if (!rolled->second.neverTested) {
                row.due.due = rolled->second.due;
            }
        }
        // A failure outranks the rolled-up state and is dated from when it failed. The branches
        // after it run only with a RollUpDue entry, since rows with neither were skipped above.
        if (hasFailed) {
            row.due.state = DueState::Failed;
            row.due.failed = failed->second;
            row.due.countsFrom = failed->second->since;
        } else if (rolled->second.neverTested) {
            row.due.state = DueState::NeverTested;
        } else if (*row.due.due < today) {
            row.due.state = DueState::Overdue;
        } else if (*row.due.due <= last) {
            row.due.state = DueState::Due;
        } else {
            // Due after today plus withinDays: not listed.
            continue;
        }
        rows.push_back(std::move(row));
    }
    // Sorted by the state's numeric value, then dated rows before undated ones, then the earliest
    // date first, then the folded path. The Julian day of an invalid date only compares undated
    // rows, which the flag already groups.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const auto order = [](const Row& r) {
            // A failed asset by the date it failed on, the others by their due date.
            const std::optional<QDate>& date =
                r.due.state == DueState::Failed ? r.due.countsFrom : r.due.due;
            // The key by reference: a copy for each comparison cost more than the rest.
            return std::tuple<int, bool, qint64, const std::string&>(
                static_cast<int>(r.due.state), !date.has_value(),
                date.value_or(QDate()).toJulianDay(), r.key);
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
