/*
 * Assigns tests to library assets, takes them off again, and replays a list of expected moves.
 * Each entry point runs in one EditTransaction that is committed only after every write and the
 * reassessment; a throw leaves before the commit. Each entry point keeps one test per record id,
 * looks up the current holders in batched queries, and sorts the tests into added, moved, removed,
 * unchanged or left. It then writes rows to assignments and one row per change to
 * assignment_changes, with the user and a shared UTC time. AssignmentHistory reads those kept
 * changes back in insertion order.
 */
#include "library/Assignments.h"

#include "library/Assets.h"
#include "library/EditRefused.h"
#include "library/Expectations.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "report/model/RecordFingerprint.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace varne::library {

namespace {

// The asset a test belongs to.
struct Holder {
    std::int64_t assetId = 0;
    std::string path;
};

// Calls `run(first, count)` over [0, size) in pieces of at most `piece`.
template <typename Run> void inPieces(std::size_t size, std::size_t piece, Run run) {
    for (std::size_t first = 0; first < size; first += piece) {
        run(first, std::min(piece, size - first));
    }
}

QVariant idValue(std::int64_t id) {
    return QVariant(static_cast<qlonglong>(id));
}

// A test of no asset gets a null value of integer type, so its column is bound as SQL NULL rather
// than as 0.
QVariant optionalId(const std::optional<Holder>& holder) {
    return holder ? idValue(holder->assetId) : QVariant(QMetaType::fromType<qlonglong>());
}

QVariant optionalPath(const std::optional<Holder>& holder) {
    return holder ? QVariant(QString::fromStdString(holder->path))
                  : QVariant(QMetaType::fromType<QString>());
}

// Each test once, in the order given.
std::vector<const TestKey*> distinct(std::span<const TestKey> tests) {
    std::vector<const TestKey*> out;
    std::unordered_set<std::int64_t> seen;
    for (const TestKey& test : tests) {
        if (seen.insert(test.recordId).second) {
            out.push_back(&test);
        }
    }
    return out;
}

// A test with no row in assignments has no entry in the map, which callers read as "on no asset".
// The ids are sent in pieces of kValuesPerStatement so that no statement binds more placeholders
// than that.
std::unordered_map<std::int64_t, Holder> holdersOf(RecordLibrary& library,
                                                   const std::vector<const TestKey*>& tests) {
    std::unordered_map<std::int64_t, Holder> holders;
    inPieces(tests.size(), kValuesPerStatement, [&](std::size_t first, std::size_t count) {
        QVariantList ids;
        for (std::size_t i = 0; i < count; ++i) {
            ids << idValue(tests[first + i]->recordId);
        }
        LibraryStatement q(library,
                           QStringLiteral("SELECT s.record_id, s.asset_id, a.path FROM "
                                          "assignments s JOIN assets a ON a.id = s.asset_id "
                                          "WHERE s.record_id IN (") +
                               SqlMarks(count) + QStringLiteral(")"),
                           ids);
        while (q.next()) {
            holders.emplace(q.value(0).toLongLong(),
                            Holder{q.value(1).toLongLong(), q.value(2).toString().toStdString()});
        }
    });
    return holders;
}

// One change to keep: the test, from, to.
struct Change {
    const TestKey* test;
    std::optional<Holder> from;
    std::optional<Holder> to;
};

// Each row binds 7 values, so a piece holds kValuesPerStatement / 7 rows. Every row written by one
// call shares the same changed_at text.
void keepChanges(RecordLibrary& library, const std::vector<Change>& changes,
                 const std::string& user) {
    constexpr std::size_t kColumns = 7;
    const QString now = UtcNowText();
    inPieces(
        changes.size(), kValuesPerStatement / kColumns, [&](std::size_t first, std::size_t count) {
            QVariantList values;
            for (std::size_t i = 0; i < count; ++i) {
                const Change& c = changes[first + i];
                values << idValue(c.test->recordId) << now << SqlText(user) << optionalId(c.from)
                       << optionalPath(c.from) << optionalId(c.to) << optionalPath(c.to);
            }
            WriteStatement(
                library,
                QStringLiteral("INSERT INTO assignment_changes (record_id, changed_at, "
                               "user_name, from_asset_id, from_path, to_asset_id, to_path) "
                               "VALUES ") +
                    SqlRows(count, kColumns),
                values);
        });
}

// Runs `sql` + " (ids)" over the tests' records in pieces, `leading` bound before the ids.
void forRecords(RecordLibrary& library, const QString& sql, const QVariantList& leading,
                const std::vector<Change>& changes) {
    inPieces(changes.size(), kValuesPerStatement - static_cast<std::size_t>(leading.size()),
             [&](std::size_t first, std::size_t count) {
                 QVariantList values = leading;
                 for (std::size_t i = 0; i < count; ++i) {
                     values << idValue(changes[first + i].test->recordId);
                 }
                 WriteStatement(library,
                                sql + QStringLiteral(" (") + SqlMarks(count) + QStringLiteral(")"),
                                values);
             });
}

// Writes the assignments to `asset`: tests of no asset added, tests of other assets moved.
void writeAssignments(RecordLibrary& library, const Asset& target, const std::vector<Change>& added,
                      const std::vector<Change>& moved, const std::string& user) {
    const Asset* asset = &target;
    const QString now = UtcNowText();
    std::vector<std::int64_t> changed{target.id};
    for (const Change& c : moved) {
        changed.push_back(c.from->assetId);
    }
    library.noteAssetsChanged(changed);
    constexpr std::size_t kColumns = 4;
    inPieces(added.size(), kValuesPerStatement / kColumns,
             [&](std::size_t first, std::size_t count) {
                 QVariantList values;
                 for (std::size_t i = 0; i < count; ++i) {
                     const TestKey& test = *added[first + i].test;
                     values << idValue(test.recordId) << idValue(asset->id)
                            << SqlTextOrNull(test.testedAt) << now;
                 }
                 WriteStatement(
                     library,
                     QStringLiteral("INSERT INTO assignments (record_id, asset_id, tested_at, "
                                    "assigned_at) VALUES ") +
                         SqlRows(count, kColumns),
                     values);
             });
    forRecords(library,
               QStringLiteral("UPDATE assignments SET asset_id = ?, assigned_at = ? "
                              "WHERE record_id IN"),
               {idValue(asset->id), now}, moved);
    // History rows are kept for both groups. Added tests are recorded with no `from`, and moved
    // tests with the asset they left.
    keepChanges(library, added, user);
    keepChanges(library, moved, user);
}

// Takes the tests off their assets: their verdicts forgotten, each change kept.
void writeUnassignments(RecordLibrary& library, const std::vector<Change>& removed,
                        const std::string& user) {
    std::vector<std::int64_t> ids;
    std::vector<std::int64_t> assets;
    for (const Change& change : removed) {
        ids.push_back(change.test->recordId);
        assets.push_back(change.from->assetId);
    }
    library.noteAssetsChanged(assets);
    ForgetVerdicts(library, ids);
    forRecords(library, QStringLiteral("DELETE FROM assignments WHERE record_id IN"), {}, removed);
    keepChanges(library, removed, user);
}

// Paths, not ids, go into the outcome, so the caller can report or undo the change by name. A
// missing holder becomes nullopt.
void keepMoves(AssignmentOutcome& outcome, const std::vector<Change>& changes) {
    for (const Change& c : changes) {
        outcome.moves.push_back({*c.test, c.from ? std::optional(c.from->path) : std::nullopt,
                                 c.to ? std::optional(c.to->path) : std::nullopt});
    }
}

std::string placeText(const std::optional<std::string>& path) {
    return path ? "on " + *path : std::string("on no asset");
}

} // namespace

// The asset is looked up inside the edit, and a missing asset throws before anything is written. A
// test of no asset is added. A test already on this asset counts as unchanged. A test of another
// asset is moved only with `move`; otherwise it is counted in `left` and its asset's path is
// listed once.
AssignmentOutcome AssignTests(RecordLibrary& library, const AssetPath& path,
                              std::span<const TestKey> tests, bool move, const std::string& user) {
    EditTransaction edit(library);
    const auto asset = FindAsset(library, path);
    if (!asset) {
        throw EditRefused("there is no asset " + path.text() + " (varne asset add adds it)");
    }
    AssignmentOutcome outcome;
    outcome.asset = asset->path;
    const Holder target{asset->id, asset->path};

    const auto selected = distinct(tests);
    const auto holders = holdersOf(library, selected);
    std::vector<Change> added;
    std::vector<Change> moved;
    for (const TestKey* test : selected) {
        const auto held = holders.find(test->recordId);
        if (held == holders.end()) {
            added.push_back({test, std::nullopt, target});
        } else if (held->second.assetId == asset->id) {
            ++outcome.unchanged;
        } else if (move) {
            moved.push_back({test, held->second, target});
        } else {
            ++outcome.left;
            if (std::find(outcome.leftOn.begin(), outcome.leftOn.end(), held->second.path) ==
                outcome.leftOn.end()) {
                outcome.leftOn.push_back(held->second.path);
            }
        }
    }

    writeAssignments(library, *asset, added, moved, user);
    std::vector<std::int64_t> assessed;
    // Only added and moved tests are reassessed. Unchanged and left tests keep their verdicts.
    for (const auto* changes : {&added, &moved}) {
        for (const Change& change : *changes) {
            assessed.push_back(change.test->recordId);
        }
    }
    outcome.assessment = AssessWithinEdit(library, assessed);
    outcome.assetHasExpectations = !ExpectationsOfAsset(library, asset->id).empty();
    edit.commit();

    // The counts and moves are filled in after the commit, from the vectors that were written.
    outcome.changed = added.size() + moved.size();
    outcome.moved = moved.size();
    keepMoves(outcome, added);
    keepMoves(outcome, moved);
    return outcome;
}

// A test that belongs to no asset counts as unchanged and writes nothing. Every other test is
// removed from the asset it is on.
AssignmentOutcome UnassignTests(RecordLibrary& library, std::span<const TestKey> tests,
                                const std::string& user) {
    EditTransaction edit(library);
    const auto selected = distinct(tests);
    const auto holders = holdersOf(library, selected);
    std::vector<Change> removed;
    AssignmentOutcome outcome;
    for (const TestKey* test : selected) {
        const auto held = holders.find(test->recordId);
        if (held == holders.end()) {
            ++outcome.unchanged;
        } else {
            removed.push_back({test, held->second, std::nullopt});
        }
    }
    writeUnassignments(library, removed, user);
    edit.commit();
    outcome.changed = removed.size();
    keepMoves(outcome, removed);
    return outcome;
}

// Each move names where the test should be now (`from`) and where it goes (`to`). If any test is
// elsewhere, the whole call throws before writing, so a stale list changes nothing. `keys` is
// reserved up front and never grown afterwards, so the pointers taken into it stay valid.
AssignmentOutcome PlaceTests(RecordLibrary& library, std::span<const TestMove> moves,
                             const std::string& user) {
    EditTransaction edit(library);
    std::vector<TestKey> keys;
    keys.reserve(moves.size());
    for (const TestMove& move : moves) {
        keys.push_back(move.test);
    }
    const auto selected = distinct(keys);
    const auto holders = holdersOf(library, selected);
    // Where each test goes, by the path of its asset; the tests of no asset last.
    std::vector<std::pair<std::string, std::vector<const TestMove*>>> byAsset;
    std::vector<Change> removed;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const TestMove& move = moves[i];
        const auto held = holders.find(move.test.recordId);
        const std::optional<std::string> now =
            held == holders.end() ? std::nullopt : std::optional(held->second.path);
        if (now != move.from) {
            throw EditRefused("the test " + ShortTestId(move.test.fingerprint) + " is " +
                              placeText(now) + ", no longer " + placeText(move.from) +
                              ": another program changed it meanwhile");
        }
        // A move to no asset of a test that is already on no asset writes nothing.
        if (!move.to) {
            if (now) {
                removed.push_back({&keys[i], held->second, std::nullopt});
            }
            continue;
        }
        // Groups keep the order in which their target path first appears in `moves`.
        auto group = std::find_if(byAsset.begin(), byAsset.end(),
                                  [&](const auto& g) { return g.first == *move.to; });
        if (group == byAsset.end()) {
            byAsset.push_back({*move.to, {}});
            group = byAsset.end() - 1;
        }
        group->second.push_back(&move);
    }
    AssignmentOutcome outcome;
    std::vector<std::int64_t> assessed;
    for (const auto& [path, group] : byAsset) {
        std::string error;
        // A path that no longer parses is refused like one whose asset has gone.
        const auto parsed = AssetPath::parse(path, error);
        const auto asset = parsed ? FindAsset(library, *parsed) : std::nullopt;
        if (!asset) {
            throw EditRefused("there is no asset " + path + " any more");
        }
        const Holder target{asset->id, asset->path};
        std::vector<Change> added;
        std::vector<Change> moved;
        for (const TestMove* move : group) {
            // `keys` was filled in the same order as `moves`, so a move's offset in `moves` is
            // also its key's index.
            const TestKey* test = &keys[static_cast<std::size_t>(move - moves.data())];
            const auto held = holders.find(test->recordId);
            if (held == holders.end()) {
                added.push_back({test, std::nullopt, target});
            } else if (held->second.assetId != asset->id) {
                moved.push_back({test, held->second, target});
            }
            assessed.push_back(test->recordId);
        }
        writeAssignments(library, *asset, added, moved, user);
        outcome.changed += added.size() + moved.size();
        outcome.moved += moved.size();
        keepMoves(outcome, added);
        keepMoves(outcome, moved);
    }
    // Removals are written once, after all the groups. The assessment then covers every test that
    // has a target, changed or not.
    writeUnassignments(library, removed, user);
    outcome.changed += removed.size();
    keepMoves(outcome, removed);
    outcome.assessment = AssessWithinEdit(library, assessed);
    edit.commit();
    return outcome;
}

// A null from_path or to_path means "no asset" and is left as nullopt. The rows come back in the
// order they were written.
std::vector<AssignmentChange> AssignmentHistory(RecordLibrary& library, const TestKey& test) {
    LibraryStatement q(library,
                       QStringLiteral("SELECT changed_at, user_name, from_path, to_path "
                                      "FROM assignment_changes WHERE record_id = ? ORDER BY id"),
                       {idValue(test.recordId)});
    std::vector<AssignmentChange> changes;
    while (q.next()) {
        AssignmentChange change{
            q.value(0).toString().toStdString(), q.value(1).toString().toStdString(), {}, {}};
        if (!q.value(2).isNull()) {
            change.from = q.value(2).toString().toStdString();
        }
        if (!q.value(3).isNull()) {
            change.to = q.value(3).toString().toStdString();
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

} // namespace varne::library
