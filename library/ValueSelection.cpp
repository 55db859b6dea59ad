#include "library/ValueSelection.h"

#include "assessment/Units.h"
#include "assessment/ValueRange.h"
#include "library/RecordSelection.h"

#include <string>
#include <vector>

namespace varne::library {

namespace {

std::string lowerAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// "qv.value >= ? AND qv.value <= ?" for the range's ends in `unit`; false when an end cannot be
// had in it.
bool appendBounds(const assessment::ValueRange& range, const std::string& unit, QString& sql,
                  QVariantList& values) {
    QStringList parts;
    QVariantList bound;
    if (range.low) {
        const auto low = assessment::LowestInUnit(*range.low, range.unit, unit);
        if (!low) {
            return false;
        }
        parts << QStringLiteral("qv.value >= ?");
        bound << *low;
    }
    if (range.high) {
        const auto high = assessment::HighestInUnit(*range.high, range.unit, unit);
        if (!high) {
            return false;
        }
        parts << QStringLiteral("qv.value <= ?");
        bound << *high;
    }
    sql = parts.join(QStringLiteral(" AND "));
    values << bound;
    return true;
}

QString rangeCondition(const assessment::ValueRange& range, QVariantList& values) {
    QString within;
    QVariantList bound;
    if (range.unit.empty()) {
        // Numbers without a unit: as the test gives them, in whatever unit it has.
        appendBounds(range, {}, within, bound);
    } else {
        // Each spelling of the range's unit with the ends converted into it: the library keeps
        // a value in the unit the tester wrote it in.
        const auto base = assessment::KnownUnit(range.unit);
        QStringList alternatives;
        for (const std::string& spelling :
             assessment::UnitSpellings(base ? base->base : std::string_view(range.unit))) {
            QString bounds;
            QVariantList spellingValues{QString::fromStdString(spelling)};
            if (appendBounds(range, spelling, bounds, spellingValues)) {
                alternatives << QStringLiteral("(qv.unit = ? AND ") + bounds + QStringLiteral(")");
                bound << spellingValues;
            }
        }
        if (alternatives.isEmpty()) {
            return QStringLiteral("1 = 0");
        }
        within =
            QStringLiteral("(") + alternatives.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    }
    values << QString::fromStdString(lowerAscii(range.quantity));
    values << bound;
    return QStringLiteral("EXISTS (SELECT 1 FROM quantities qv WHERE qv.record_id = r.id AND "
                          "LOWER(qv.name) = ? AND qv.value IS NOT NULL AND ") +
           within + QStringLiteral(")");
}

} // namespace

void AppendValueConditions(const RecordFilter& filter, QStringList& conditions,
                           QVariantList& values) {
    for (const assessment::ValueRange& range : filter.values) {
        conditions << rangeCondition(range, values);
    }
}

} // namespace varne::library
