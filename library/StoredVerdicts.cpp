#include "library/StoredVerdicts.h"

#include "assessment/CheckLine.h"
#include "library/LibraryStatement.h"
#include "library/RecordSelection.h"
#include "library/Schema.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace varne::library {

namespace {

// The verdicts that count: those of the asset each test belongs to.
const QString kCountingVerdicts =
    QStringLiteral("verdicts v JOIN assignments vs ON vs.record_id = v.record_id AND "
                   "vs.asset_id = v.asset_id");

std::optional<double> numberOf(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

std::string textOf(const QVariant& value) {
    return value.toString().toStdString();
}

assessment::Verdict verdictOf(const QVariant& value) {
    return assessment::ParseVerdict(textOf(value)).value_or(assessment::Verdict::NotAssessed);
}

} // namespace

QString VerdictColumnSql() {
    return QStringLiteral("COALESCE((SELECT v.verdict FROM ") + kCountingVerdicts +
           QStringLiteral(" WHERE v.record_id = r.id), 'not assessed')");
}

QString HeldVerdictJoin() {
    return QStringLiteral(" LEFT JOIN verdicts held_verdict ON held_verdict.record_id = r.id AND "
                          "held_verdict.asset_id = held.asset_id");
}

QString HeldVerdictColumnSql() {
    return QStringLiteral("COALESCE(held_verdict.verdict, 'not assessed')");
}

void AppendVerdictConditions(RecordLibrary* library, const RecordFilter& filter,
                             QStringList& conditions, QVariantList& values) {
    if (!filter.verdict) {
        return;
    }
    // The verdict column of each test as the listing shows it (a test has one verdict at
    // most), compared: the engine reads the tests in their order and looks each one's verdict
    // up until it has enough of them. As a join of verdicts and assignments, PostgreSQL guesses
    // that a dozen tests match both columns of the join and sorts all of them instead.
    if (*filter.verdict == assessment::Verdict::NotAssessed) {
        conditions << VerdictColumnSql() + QStringLiteral(" NOT IN ('pass', 'fail')");
        return;
    }
    const std::string_view text = assessment::VerdictText(*filter.verdict);
    const QString verdict = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (library != nullptr && filter.limit && conditions.isEmpty() && filter.values.empty() &&
        filter.asset.empty() && !filter.unassigned &&
        HasSchemaIndex(*library, kAssignmentsTestOrderIndex)) {
        // The verdict is the whole filter. A passed or failed test belongs to the asset it was
        // assessed for: its newest are found among the assignments alone (they keep the test
        // time, in the listing's order), each one's verdict looked up, without passing the tests
        // of no asset, however many of them are newer.
        conditions << QStringLiteral(
                          "r.id IN (SELECT s.record_id FROM assignments s WHERE (SELECT v.verdict "
                          "FROM verdicts v WHERE v.record_id = s.record_id AND v.asset_id = "
                          "s.asset_id) = ? ORDER BY (CASE WHEN s.tested_at IS NULL THEN 1 ELSE 0 "
                          "END), s.tested_at DESC, s.record_id DESC LIMIT %1)")
                          .arg(std::min<std::size_t>(*filter.limit,
                                                     std::numeric_limits<qint64>::max()));
        values << verdict;
        return;
    }
    conditions << VerdictColumnSql() + QStringLiteral(" = ?");
    values << verdict;
}

std::unordered_map<std::int64_t, ExportedAssessment>
ReadAssessments(RecordLibrary& library, const QString& selectedIds, const QVariantList& values) {
    std::unordered_map<std::int64_t, ExportedAssessment> out;
    {
        LibraryStatement q(library,
                           // The tests selected joined first: PostgreSQL misjudges how many
                           // verdicts stand (both columns of a test's verdict match its
                           // assignment) and would read every one for each test.
                           QStringLiteral("SELECT v.record_id, v.verdict, v.assessed_at FROM ") +
                               kCountingVerdicts + QStringLiteral(" JOIN ") + selectedIds +
                               QStringLiteral(" chosen ON chosen.id = v.record_id"),
                           values);
        while (q.next()) {
            ExportedAssessment& a = out[q.value(0).toLongLong()];
            a.verdict = verdictOf(q.value(1));
            a.assessedAt = textOf(q.value(2));
        }
    }
    if (out.empty()) {
        return out;
    }
    LibraryStatement q(
        library,
        QStringLiteral("SELECT c.record_id, c.measured, c.verdict, c.reason, k.quantity, k.unit, "
                       "k.nominal_text, k.tolerance_text, k.min_text, k.max_text, k.nominal, "
                       "k.tolerance, k.low, k.high, k.min_value, k.max_value FROM checks c JOIN "
                       "check_rules k ON k.id = c.rule_id WHERE c.record_id IN ") +
            selectedIds + QStringLiteral(" ORDER BY c.record_id, c.ordinal"),
        values);
    while (q.next()) {
        const auto found = out.find(q.value(0).toLongLong());
        if (found == out.end()) {
            continue; // a verdict of an asset the test no longer belongs to
        }
        assessment::Check check;
        check.measured = numberOf(q.value(1));
        check.verdict = verdictOf(q.value(2));
        check.reason = textOf(q.value(3));
        check.quantity = textOf(q.value(4));
        check.unit = textOf(q.value(5));
        check.nominalText = textOf(q.value(6));
        check.toleranceText = textOf(q.value(7));
        check.minText = textOf(q.value(8));
        check.maxText = textOf(q.value(9));
        check.nominal = numberOf(q.value(10));
        check.tolerance = numberOf(q.value(11));
        check.low = numberOf(q.value(12));
        check.high = numberOf(q.value(13));
        check.min = numberOf(q.value(14));
        check.max = numberOf(q.value(15));
        found->second.checks.push_back(std::move(check));
    }
    return out;
}

std::unordered_map<std::int64_t, std::vector<std::string>>
FailedCheckLines(RecordLibrary& library, std::span<const std::int64_t> recordIds) {
    std::unordered_map<std::int64_t, std::vector<std::string>> out;
    for (std::size_t first = 0; first < recordIds.size(); first += kValuesPerStatement) {
        const std::size_t count = std::min(kValuesPerStatement, recordIds.size() - first);
        QVariantList values;
        for (std::size_t i = 0; i < count; ++i) {
            values << static_cast<qlonglong>(recordIds[first + i]);
        }
        const QString ids = QStringLiteral("(SELECT r.id FROM records r WHERE r.id IN (") +
                            SqlMarks(count) + QStringLiteral("))");
        for (const auto& [id, assessed] : ReadAssessments(library, ids, values)) {
            for (const assessment::Check& check : assessed.checks) {
                if (check.verdict == assessment::Verdict::Fail) {
                    out[id].push_back(assessment::CheckLine(check));
                }
            }
        }
    }
    return out;
}

} // namespace varne::library
