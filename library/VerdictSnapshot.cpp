/*
 * Takes and puts back the stored verdicts and checks of a set of tests, and reassesses one asset's
 * tests between two such records. SnapshotVerdicts reads the verdicts and checks rows of the given
 * record ids in pieces. RestoreVerdicts deletes and rewrites those rows only for tests whose
 * assignment still matches the snapshot. AssessAssetTests lists the asset's tests, snapshots them,
 * assesses them, snapshots them again and commits, all under one EditTransaction.
 */
#include "library/VerdictSnapshot.h"

#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"

#include <algorithm>
#include <unordered_map>

namespace varne::library {

namespace {

// Ids in pieces small enough for an IN list on either engine.
constexpr std::size_t kIdsAtOnce = 500;

// Calls `each` once per consecutive run of at most kIdsAtOnce ids, with that run's placeholder
// marks and bound values; 1200 ids give runs of 500, 500 and 200, and an empty span never calls
// it.
template <typename Each> void inPieces(std::span<const std::int64_t> ids, Each each) {
    for (std::size_t at = 0; at < ids.size(); at += kIdsAtOnce) {
        const auto piece = ids.subspan(at, std::min(kIdsAtOnce, ids.size() - at));
        QVariantList values;
        for (const std::int64_t id : piece) {
            values << QVariant::fromValue(static_cast<qlonglong>(id));
        }
        each(SqlMarks(piece.size()), values);
    }
}

QVariant idValue(std::int64_t id) {
    return QVariant::fromValue(static_cast<qlonglong>(id));
}

} // namespace

VerdictSnapshot SnapshotVerdicts(RecordLibrary& library, std::span<const std::int64_t> recordIds) {
    VerdictSnapshot snapshot;
    // Every requested id is kept, even one with no verdict row, so that a later restore can also
    // clear tests that had none.
    snapshot.tests.assign(recordIds.begin(), recordIds.end());
    inPieces(recordIds, [&](const QString& marks, const QVariantList& values) {
        LibraryStatement verdicts(library,
                                  "SELECT record_id, asset_id, verdict, assessed_at FROM "
                                  "verdicts WHERE record_id IN (" +
                                      marks + ")",
                                  values);
        while (verdicts.next()) {
            snapshot.verdicts.push_back({verdicts.value(0).toLongLong(),
                                         verdicts.value(1).toLongLong(),
                                         verdicts.value(2).toString().toStdString(),
                                         verdicts.value(3).toString().toStdString()});
        }
    });
    // Checks are read in a second pass over the same pieces; rows are appended in the order the
    // query returns them, not grouped by test.
    inPieces(recordIds, [&](const QString& marks, const QVariantList& values) {
        LibraryStatement checks(library,
                                "SELECT record_id, ordinal, rule_id, measured, verdict, reason "
                                "FROM checks WHERE record_id IN (" +
                                    marks + ")",
                                values);
        while (checks.next()) {
            // A NULL measurement becomes nullopt rather than 0, so a restore can write NULL back.
            snapshot.checks.push_back({checks.value(0).toLongLong(), checks.value(1).toInt(),
                                       checks.value(2).toLongLong(),
                                       checks.value(3).isNull()
                                           ? std::nullopt
                                           : std::optional<double>(checks.value(3).toDouble()),
                                       checks.value(4).toString().toStdString(),
                                       checks.value(5).toString().toStdString()});
        }
    });
    return snapshot;
}

void RestoreVerdicts(RecordLibrary& library, const VerdictSnapshot& snapshot) {
    // Where each test stands now: only a test still on the asset of its snapshot is put back.
    std::unordered_map<std::int64_t, std::int64_t> assetOf;
    // Holds each test's current asset; a test with no assignment row is left out of the map.
    inPieces(snapshot.tests, [&](const QString& marks, const QVariantList& values) {
        LibraryStatement held(library,
                              "SELECT record_id, asset_id FROM assignments WHERE record_id IN (" +
                                  marks + ")",
                              values);
        while (held.next()) {
            assetOf.emplace(held.value(0).toLongLong(), held.value(1).toLongLong());
        }
    });
    // The current assets of the snapshot's tests, one entry per test, so an asset can appear more
    // than once; they are reported before any rows change.
    std::vector<std::int64_t> assets;
    for (const auto& [test, asset] : assetOf) {
        assets.push_back(asset);
    }
    library.noteAssetsChanged(assets);
    // Holds the asset each test had a verdict for in the snapshot; emplace keeps the first if a
    // test has several verdict rows.
    std::unordered_map<std::int64_t, std::int64_t> snapshotAsset;
    for (const auto& v : snapshot.verdicts) {
        snapshotAsset.emplace(v.recordId, v.assetId);
    }
    std::vector<std::int64_t> restored;
    for (const std::int64_t id : snapshot.tests) {
        const auto now = assetOf.find(id);
        const auto then = snapshotAsset.find(id);
        // A test without a verdict then is put back without one, wherever it is now; a test
        // with one, only on the same asset.
        if (then == snapshotAsset.end() || (now != assetOf.end() && now->second == then->second)) {
            restored.push_back(id);
        }
    }
    // Restored tests lose all their current rows first, so afterwards they hold exactly the
    // snapshot's rows and nothing extra.
    inPieces(restored, [&](const QString& marks, const QVariantList& values) {
        WriteStatement(library, "DELETE FROM checks WHERE record_id IN (" + marks + ")", values);
        WriteStatement(library, "DELETE FROM verdicts WHERE record_id IN (" + marks + ")", values);
    });
    // A linear search over restored, done once per snapshot row.
    const auto isRestored = [&](std::int64_t id) {
        return std::find(restored.begin(), restored.end(), id) != restored.end();
    };
    for (const auto& v : snapshot.verdicts) {
        if (isRestored(v.recordId)) {
            WriteStatement(library,
                           QStringLiteral("INSERT INTO verdicts (record_id, asset_id, verdict, "
                                          "assessed_at) VALUES (?, ?, ?, ?)"),
                           {idValue(v.recordId), idValue(v.assetId), SqlText(v.verdict),
                            SqlText(v.assessedAt)});
        }
    }
    for (const auto& c : snapshot.checks) {
        if (isRestored(c.recordId)) {
            // An empty measurement is bound as a typed null double, so the column is stored as
            // NULL.
            WriteStatement(
                library,
                QStringLiteral("INSERT INTO checks (record_id, ordinal, rule_id, "
                               "measured, verdict, reason) VALUES (?, ?, ?, ?, ?, ?)"),
                {idValue(c.recordId), c.ordinal, idValue(c.ruleId),
                 c.measured ? QVariant(*c.measured) : QVariant(QMetaType::fromType<double>()),
                 SqlText(c.verdict), SqlText(c.reason)});
        }
    }
}

std::size_t CountAssetTests(RecordLibrary& library, std::int64_t assetId) {
    LibraryStatement count(library,
                           QStringLiteral("SELECT COUNT(*) FROM assignments WHERE asset_id = ?"),
                           {idValue(assetId)});
    // With no result row the count is 0.
    return count.next() ? static_cast<std::size_t>(count.value(0).toLongLong()) : 0;
}

AssetAssessment AssessAssetTests(RecordLibrary& library, std::int64_t assetId,
                                 const AssessProgress& progress) {
    EditTransaction edit(library);
    std::vector<std::int64_t> ids;
    {
        // The statement sits in its own scope so it is finished before the snapshots and the
        // assessment reuse the library; ids come out in record_id order.
        LibraryStatement tests(
            library,
            QStringLiteral(
                "SELECT record_id FROM assignments WHERE asset_id = ? ORDER BY record_id"),
            {idValue(assetId)});
        while (tests.next()) {
            ids.push_back(tests.value(0).toLongLong());
        }
    }
    AssetAssessment done;
    done.before = SnapshotVerdicts(library, ids);
    // Both snapshots are taken on the same ids inside the same edit, so before and after differ
    // only by what this assessment wrote.
    done.outcome = AssessWithinEdit(library, ids, progress);
    done.after = SnapshotVerdicts(library, ids);
    edit.commit();
    return done;
}

} // namespace varne::library
