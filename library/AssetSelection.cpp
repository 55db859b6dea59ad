#include "library/AssetSelection.h"

#include "library/AssetPath.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"

#include <algorithm>
#include <limits>

namespace varne::library {

QString AssetOfRecordJoin() {
    return QStringLiteral(" LEFT JOIN assignments held ON held.record_id = r.id"
                          " LEFT JOIN assets held_by ON held_by.id = held.asset_id");
}

QString SubtreeSql() {
    // No deeper than a path goes: a damaged library whose levels loop ends all the same.
    return QStringLiteral("WITH RECURSIVE subtree (id, depth) AS ("
                          "SELECT id, 0 FROM assets WHERE path_folded = ? "
                          "UNION ALL SELECT below.id, subtree.depth + 1 FROM assets below "
                          "JOIN subtree ON below.parent_id = subtree.id WHERE subtree.depth < %1) "
                          "SELECT id, depth FROM subtree")
        .arg(AssetPath::kMostLevels - 1);
}

void AppendAssetConditions(RecordLibrary* library, const RecordFilter& filter,
                           QStringList& conditions, QVariantList& values) {
    if (!filter.asset.empty()) {
        std::string ignored;
        const auto path = AssetPath::parse(filter.asset, ignored);
        if (!path) {
            conditions << QStringLiteral("1 = 0"); // no asset has a malformed path
        } else {
            QString tests = QStringLiteral("SELECT s.record_id FROM assignments s WHERE "
                                           "s.asset_id IN (SELECT t.id FROM (") +
                            SubtreeSql() + QStringLiteral(") t)");
            if (conditions.isEmpty() && !filter.unassigned && filter.limit) {
                // The asset is the whole filter: its newest tests are found among the
                // assignments alone (they keep the test time, in the listing's order), and only
                // the records listed are read, however many tests lie below the asset.
                tests += QStringLiteral(" ORDER BY (CASE WHEN s.tested_at IS NULL THEN 1 ELSE 0 "
                                        "END), s.tested_at DESC, s.record_id DESC LIMIT %1")
                             .arg(std::min<std::size_t>(*filter.limit,
                                                        std::numeric_limits<qint64>::max()));
            }
            const QString column = QStringLiteral("r.id");
            conditions << (library != nullptr
                               ? library->dialect().amongValues(column, tests)
                               : column + QStringLiteral(" IN (") + tests + QStringLiteral(")"));
            values << QString::fromStdString(path->key());
        }
    }
    if (filter.unassigned) {
        conditions << QStringLiteral(
            "NOT EXISTS (SELECT 1 FROM assignments s WHERE s.record_id = r.id)");
    }
}

void AppendTestConditions(const RecordFilter& filter, QStringList& conditions,
                          QVariantList& values) {
    if (!filter.recordIds) {
        return;
    }
    if (filter.recordIds->empty()) {
        conditions << QStringLiteral("1 = 0");
        return;
    }
    QStringList marks;
    for (const std::int64_t id : *filter.recordIds) {
        marks << QStringLiteral("?");
        values << static_cast<qlonglong>(id);
    }
    conditions << QStringLiteral("r.id IN (") + marks.join(QStringLiteral(", ")) +
                      QStringLiteral(")");
}

} // namespace varne::library
