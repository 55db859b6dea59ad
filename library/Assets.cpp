/*
 * Adds, edits, moves, removes, restores and lists the assets in the assets table. Each edit runs
 * inside one EditTransaction that commits only at its end, so a thrown EditRefused leaves nothing
 * changed. Assets are found by their folded key (path_folded). ensurePath adds missing levels from
 * the top down, and subtreeOf reads an asset with everything below it in depth order, which is why
 * removals walk it in reverse. The AsLeft variants check that the stored asset still matches a
 * saved AssetState before changing it. ListAssets reads every asset with its test columns and
 * rolls latest tests, failures and due dates up from functions to owners, then filters and sorts
 * by folded levels.
 */
#include "library/Assets.h"

#include "library/AssetSelection.h"
#include "library/AssetSummaries.h"
#include "library/DueDates.h"
#include "library/DueRollUp.h"
#include "library/EditRefused.h"
#include "library/Expectations.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/TextBounds.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <tuple>
#include <unordered_map>

namespace varne::library {

namespace {

// assetFrom reads these columns by position 0 to 8. ListAssets appends further columns starting at
// kAssetColumnCount, so the count must stay equal to this list's length.
const QString kAssetColumns = QStringLiteral(
    "a.id, a.parent_id, a.path, a.kind, a.maker, a.model, a.serial, a.interval_months, a.notes");
constexpr int kAssetColumnCount = 9;

Asset assetFrom(const LibraryStatement& q) {
    Asset asset;
    asset.id = q.value(0).toLongLong();
    // A NULL parent marks a top-level asset; a NULL interval leaves intervalMonths empty.
    if (!q.value(1).isNull()) {
        asset.parentId = q.value(1).toLongLong();
    }
    asset.path = q.value(2).toString().toStdString();
    asset.kind = q.value(3).toString().toStdString();
    asset.maker = q.value(4).toString().toStdString();
    asset.model = q.value(5).toString().toStdString();
    asset.serial = q.value(6).toString().toStdString();
    if (!q.value(7).isNull()) {
        asset.intervalMonths = q.value(7).toInt();
    }
    asset.notes = q.value(8).toString().toStdString();
    return asset;
}

std::optional<Asset> findByKey(RecordLibrary& library, const std::string& key) {
    LibraryStatement q(library,
                       QStringLiteral("SELECT ") + kAssetColumns +
                           QStringLiteral(" FROM assets a WHERE a.path_folded = ?"),
                       {QString::fromStdString(key)});
    if (!q.next()) {
        return std::nullopt;
    }
    return assetFrom(q);
}

// The key of the first `count` levels.
std::string keyOfLevels(const std::vector<std::string>& levels, std::size_t count) {
    std::string key;
    for (std::size_t i = 0; i < count; ++i) {
        // With levels "North", "Bay 3", "Relay" and count 2 this gives "north/bay 3", the key of
        // the second level's asset.
        key += (i == 0 ? "" : "/") + AssetLevelKey(levels[i]);
    }
    return key;
}

std::string lowerAscii(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Only ASCII letters are expected to change; kinds are compared against the ASCII names in
        // AssetKinds.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Control characters, but for line breaks and tabs where `multiline`.
bool hasControlCharacter(const std::string& text, bool multiline) {
    for (const QChar c : QString::fromStdString(text)) {
        // A carriage return is still refused even where notes may hold line breaks and tabs.
        if (c.category() == QChar::Other_Control &&
            !(multiline && (c == QLatin1Char('\n') || c == QLatin1Char('\t')))) {
            return true;
        }
    }
    return false;
}

// Inside an edit: the asset of `path`, added with the missing assets above it. A level already
// there keeps its own writing; a new one is written as given.
struct EnsuredAsset {
    // The id of the path's last level.
    std::int64_t id = 0;
    // The stored path of the last level: its existing writing when found, otherwise as built here.
    std::string path;
    // True when the last level was inserted here; AddAsset and RestoreAssets refuse when it was
    // already there.
    bool added = false;
};

EnsuredAsset ensurePath(RecordLibrary& library, const AssetPath& path) {
    const QString now = UtcNowText();
    EnsuredAsset at;
    std::optional<std::int64_t> parent;
    // Walks from the top level down. For "A/B/C" with only "a" stored, "a" is found, then "a/B"
    // and "a/B/C" are inserted, each under the id of the level before.
    for (std::size_t depth = 1; depth <= path.depth(); ++depth) {
        const std::string key = keyOfLevels(path.levels(), depth);
        if (const auto found = findByKey(library, key)) {
            // A found level keeps its stored path, and new levels below it extend that writing
            // rather than the path as typed.
            at = {found->id, found->path, false};
        } else {
            const std::string& level = path.levels()[depth - 1];
            const std::string written = at.path.empty() ? level : at.path + "/" + level;
            LibraryStatement insert(
                library,
                QStringLiteral("INSERT INTO assets (parent_id, path, path_folded, kind, maker, "
                               "model, serial, interval_months, notes, created_at) "
                               "VALUES (?, ?, ?, '', '', '', '', NULL, '', ?) RETURNING id"),
                {parent ? QVariant(static_cast<qlonglong>(*parent))
                        : QVariant(QMetaType::fromType<qlonglong>()),
                 QString::fromStdString(written), QString::fromStdString(key), now},
                LibraryStatement::Purpose::Write);
            // RETURNING gives the new id; without a row the edit is refused and its transaction
            // undone.
            if (!insert.next()) {
                throw EditRefused("the asset " + written + " could not be added");
            }
            at = {insert.value(0).toLongLong(), written, true};
        }
        // The id becomes the parent of the next, deeper level.
        parent = at.id;
    }
    return at;
}

void applyChanges(RecordLibrary& library, std::int64_t id, const AssetChanges& changes) {
    QStringList sets;
    QVariantList values;
    const auto text = [&](const char* column, const std::optional<std::string>& value) {
        if (value) {
            sets << QStringLiteral("%1 = ?").arg(QLatin1String(column));
            values << SqlText(*value);
        }
    };
    if (changes.kind) {
        sets << QStringLiteral("kind = ?");
        // The kind is stored lowercased, so "Relay" is kept as "relay".
        values << SqlText(lowerAscii(*changes.kind));
    }
    text("maker", changes.maker);
    text("model", changes.model);
    text("serial", changes.serial);
    text("notes", changes.notes);
    if (changes.intervalMonths) {
        sets << QStringLiteral("interval_months = ?");
        // Positive months are stored; 0 stores NULL, which clears the interval.
        // AssetChangesProblem refuses negative values before this point.
        values << (*changes.intervalMonths > 0 ? QVariant(*changes.intervalMonths)
                                               : QVariant(QMetaType::fromType<int>()));
    }
    // With no field given, no statement runs.
    if (sets.isEmpty()) {
        return;
    }
    // The id goes last because its placeholder follows every SET placeholder.
    values << static_cast<qlonglong>(id);
    WriteStatement(library,
                   QStringLiteral("UPDATE assets SET ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE id = ?"),
                   values);
}

void refuseMalformed(const AssetChanges& changes) {
    if (const std::string problem = AssetChangesProblem(changes); !problem.empty()) {
        throw EditRefused(problem);
    }
}

Asset requireAsset(RecordLibrary& library, const AssetPath& path) {
    auto asset = findByKey(library, path.key());
    if (!asset) {
        throw EditRefused("there is no asset " + path.text() + " (varne asset add adds it)");
    }
    return *std::move(asset);
}

struct SubtreeMember {
    std::int64_t id = 0;
    std::size_t depth = 0; // below the subtree's top
    std::string path;
    std::string key;
};

// The asset of `key` and every asset below it, the asset itself first.
std::vector<SubtreeMember> subtreeOf(RecordLibrary& library, const std::string& key) {
    // Ordered by depth, so the asset itself comes first and removals can walk the list backwards.
    LibraryStatement q(library,
                       QStringLiteral("SELECT t.id, t.depth, a.path, a.path_folded FROM (") +
                           SubtreeSql() +
                           QStringLiteral(") t JOIN assets a ON a.id = t.id ORDER BY t.depth"),
                       {QString::fromStdString(key)});
    std::vector<SubtreeMember> members;
    while (q.next()) {
        members.push_back({q.value(0).toLongLong(), static_cast<std::size_t>(q.value(1).toInt()),
                           q.value(2).toString().toStdString(),
                           q.value(3).toString().toStdString()});
    }
    return members;
}

// Splits a stored key at "/": "a/b 3" gives "a" and "b 3", and a key without "/" gives one level.
// Stored keys are built by joining levels with "/", and parsing rejects empty levels.
std::vector<std::string> splitKey(const std::string& key) {
    std::vector<std::string> levels;
    std::size_t start = 0;
    while (true) {
        const auto slash = key.find('/', start);
        levels.push_back(key.substr(start, slash - start));
        if (slash == std::string::npos) {
            return levels;
        }
        start = slash + 1;
    }
}

} // namespace

const std::vector<std::string>& AssetKinds() {
    static const std::vector<std::string> kinds{"relay", "ct",    "breaker",
                                                "meter", "other", "function"};
    return kinds;
}

std::string AssetChangesProblem(const AssetChanges& changes) {
    // Each given text is checked against its own bound, and the first problem found is returned.
    for (const auto& [name, value, longest] :
         {std::tuple{"the kind", &changes.kind, kLongestName},
          std::tuple{"the maker", &changes.maker, kLongestName},
          std::tuple{"the model", &changes.model, kLongestName},
          std::tuple{"the serial number", &changes.serial, kLongestName},
          std::tuple{"the asset's notes", &changes.notes, kLongestNote}}) {
        if (*value) {
            if (std::string problem = TextProblem(name, **value, longest); !problem.empty()) {
                return problem;
            }
        }
    }
    // An empty kind clears it and skips the list. Other kinds are compared lowercased, so "CT" is
    // accepted as "ct".
    if (changes.kind && !changes.kind->empty()) {
        const auto& kinds = AssetKinds();
        if (std::find(kinds.begin(), kinds.end(), lowerAscii(*changes.kind)) == kinds.end()) {
            return "unknown asset kind '" + *changes.kind +
                   "' (relay, ct, breaker, meter, other or function)";
        }
    }
    // From 0 to kLongestIntervalMonths; 0 clears the interval.
    if (changes.intervalMonths &&
        (*changes.intervalMonths < 0 || *changes.intervalMonths > kLongestIntervalMonths)) {
        return "a test interval is 1 to " + std::to_string(kLongestIntervalMonths) +
               " months (0 clears it)";
    }
    for (const auto& [name, value] :
         {std::pair{"maker", &changes.maker}, std::pair{"model", &changes.model},
          std::pair{"serial number", &changes.serial}}) {
        // Maker, model and serial are single lines, so tabs and line breaks are refused there;
        // notes allow them.
        if (*value && hasControlCharacter(**value, false)) {
            return std::string("the ") + name + " holds a control character";
        }
    }
    if (changes.notes && hasControlCharacter(*changes.notes, true)) {
        return "the asset's notes hold a control character";
    }
    return {};
}

std::optional<Asset> FindAsset(RecordLibrary& library, const AssetPath& path) {
    return findByKey(library, path.key());
}

Asset AddAsset(RecordLibrary& library, const AssetPath& path, const AssetChanges& changes) {
    refuseMalformed(changes);
    EditTransaction edit(library);
    const EnsuredAsset added = ensurePath(library, path);
    // Only the last level must be new; missing levels above it are added in the same transaction.
    if (!added.added) {
        throw EditRefused("the asset " + added.path +
                          " is already there (varne asset edit changes it)");
    }
    applyChanges(library, added.id, changes);
    // Read back so the caller gets the stored values, such as the lowercased kind or a NULL
    // interval.
    auto asset = findByKey(library, path.key());
    edit.commit();
    return *std::move(asset);
}

namespace {

Asset editWithin(RecordLibrary& library, const AssetPath& path, const AssetChanges& changes,
                 const std::optional<AssetPath>& rename) {
    const Asset asset = requireAsset(library, path);
    std::string key = path.key();
    // A rename to the same key, which changes only the writing, skips the checks below but still
    // rewrites every path in the subtree.
    if (rename) {
        const std::string newKey = rename->key();
        if (newKey != key) {
            // The keys differ here, so this catches a move to a path below the asset itself.
            if (path.contains(*rename)) {
                throw EditRefused("the asset " + asset.path + " cannot move below itself");
            }
            if (const auto taken = findByKey(library, newKey)) {
                throw EditRefused("there is an asset " + taken->path + " already");
            }
        }
        const auto members = subtreeOf(library, key);
        std::size_t deepest = 0;
        for (const SubtreeMember& member : members) {
            deepest = std::max(deepest, member.depth);
        }
        // The deepest member lies `deepest` levels below the asset. Moving a subtree two levels
        // deep to a four-level path gives 4 + 2 = 6 > 5, which is refused.
        if (rename->depth() + deepest > AssetPath::kMostLevels) {
            throw EditRefused("moving " + asset.path + " to " + rename->text() +
                              " would put assets below it more than " +
                              std::to_string(AssetPath::kMostLevels) + " levels deep");
        }
        // The new parent, added where it is missing; the asset keeps its place in the tree.
        std::optional<std::int64_t> parentId;
        // The new path is built from the stored writing of the new parent plus the last level as
        // written in the rename.
        std::string newPath = rename->levels().back();
        if (const auto parent = rename->parent()) {
            const EnsuredAsset above = ensurePath(library, *parent);
            parentId = above.id;
            newPath = above.path + "/" + newPath;
        }
        // Only the moved asset's parent changes; the assets below it keep their parent ids.
        WriteStatement(library, QStringLiteral("UPDATE assets SET parent_id = ? WHERE id = ?"),
                       {parentId ? QVariant(static_cast<qlonglong>(*parentId))
                                 : QVariant(QMetaType::fromType<qlonglong>()),
                        static_cast<qlonglong>(asset.id)});
        // Each member keeps the part of its path after the old top. Moving "A/B" to "X/Y" turns
        // member "A/B/C" into "X/Y" + "/C", and its key likewise. This relies on every member's
        // stored path and key starting with the top's.
        for (const SubtreeMember& member : members) {
            WriteStatement(
                library, QStringLiteral("UPDATE assets SET path = ?, path_folded = ? WHERE id = ?"),
                {QString::fromStdString(newPath + member.path.substr(asset.path.size())),
                 QString::fromStdString(newKey + member.key.substr(key.size())),
                 static_cast<qlonglong>(member.id)});
        }
        key = newKey;
    }
    applyChanges(library, asset.id, changes);
    // Read by the new key, so the returned asset shows the moved path and the applied changes.
    return *findByKey(library, key);
}

bool sameFields(const Asset& a, const Asset& b) {
    // The parent id is left out: the path already places the asset.
    return a.path == b.path && a.kind == b.kind && a.maker == b.maker && a.model == b.model &&
           a.serial == b.serial && a.intervalMonths == b.intervalMonths && a.notes == b.notes;
}

AssetPath parsedPath(const std::string& text) {
    std::string error;
    auto path = AssetPath::parse(text, error);
    if (!path) {
        throw EditRefused(error);
    }
    return *std::move(path);
}

QVariant textOrNull(const std::optional<std::string>& text) {
    return text ? QVariant(QString::fromStdString(*text))
                : QVariant(QMetaType::fromType<QString>());
}

std::vector<assessment::ExpectationText> expectationTexts(RecordLibrary& library,
                                                          std::int64_t assetId) {
    std::vector<assessment::ExpectationText> texts;
    for (const StoredExpectation& e : ExpectationsOfAsset(library, assetId)) {
        texts.push_back(e.text);
    }
    return texts;
}

} // namespace

Asset EditAsset(RecordLibrary& library, const AssetPath& path, const AssetChanges& changes,
                const std::optional<AssetPath>& rename) {
    refuseMalformed(changes);
    EditTransaction edit(library);
    Asset changed = editWithin(library, path, changes, rename);
    edit.commit();
    return changed;
}

Asset EditAssetAsLeft(RecordLibrary& library, const AssetState& left, const AssetChanges& changes,
                      const std::optional<AssetPath>& rename) {
    refuseMalformed(changes);
    EditTransaction edit(library);
    // The saved path is parsed again to find the asset by key, and every saved field must still be
    // as stored, or the edit is refused.
    const AssetPath path = parsedPath(left.asset.path);
    const auto now = findByKey(library, path.key());
    if (!now || !sameFields(*now, left.asset)) {
        throw EditRefused("the asset " + left.asset.path +
                          " is no longer as the change left it: another program changed it "
                          "meanwhile");
    }
    Asset changed = editWithin(library, path, changes, rename);
    edit.commit();
    return changed;
}

AssetChanges ChangesToFieldsOf(const Asset& asset) {
    // Every field is set. A missing interval becomes 0, so applying these changes clears a stored
    // interval.
    return {asset.kind, asset.maker, asset.model, asset.serial, asset.intervalMonths.value_or(0),
            asset.notes};
}

// The asset and every asset below it in ListAssets' order (parents before children), each with its
// expectations. A missing asset throws through ListAssets.
std::vector<AssetState> AssetStates(RecordLibrary& library, const AssetPath& path) {
    std::vector<AssetState> states;
    for (const AssetOverview& o : ListAssets(library, path)) {
        states.push_back({o.asset, expectationTexts(library, o.asset.id)});
    }
    return states;
}

void RestoreAssets(RecordLibrary& library, std::span<const AssetState> states,
                   const std::string& user) {
    EditTransaction edit(library);
    // States are taken in order, and ensurePath adds missing levels above. A child restored before
    // its parent would therefore create the parent, and the parent's own state would then be
    // refused as "again". So states must come parents first, as AssetStates gives them.
    for (const AssetState& state : states) {
        const AssetPath path = parsedPath(state.asset.path);
        const EnsuredAsset added = ensurePath(library, path);
        if (!added.added) {
            throw EditRefused("there is an asset " + added.path + " again");
        }
        applyChanges(library, added.id, ChangesToFieldsOf(state.asset));
        for (const assessment::ExpectationText& e : state.expectations) {
            WriteStatement(
                library,
                QStringLiteral("INSERT INTO expectations (asset_id, test_kind, quantity, "
                               "nominal, tolerance, min_value, max_value, added_at, "
                               "user_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {static_cast<qlonglong>(added.id), SqlText(e.testKind), SqlText(e.quantity),
                 textOrNull(e.nominal), textOrNull(e.tolerance), textOrNull(e.min),
                 textOrNull(e.max), UtcNowText(), SqlText(user)});
        }
    }
    edit.commit();
}

void RemoveAssetsAsLeft(RecordLibrary& library, std::span<const AssetState> states) {
    EditTransaction edit(library);
    std::vector<std::string> keys;
    for (const AssetState& state : states) {
        // All keys are gathered first so the subtree check below can accept members that are
        // themselves being removed.
        keys.push_back(parsedPath(state.asset.path).key());
    }
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const AssetState& state = states[i];
        const auto now = findByKey(library, keys[i]);
        const auto refuse = [&](const std::string& why) {
            throw EditRefused("the asset " + state.asset.path + " " + why +
                              ": another program changed it meanwhile");
        };
        if (!now) {
            refuse("is no longer there");
        }
        const auto rules = expectationTexts(library, now->id);
        const auto sameRule = [](const assessment::ExpectationText& a,
                                 const assessment::ExpectationText& b) {
            return a.testKind == b.testKind && a.quantity == b.quantity && a.nominal == b.nominal &&
                   a.tolerance == b.tolerance && a.min == b.min && a.max == b.max;
        };
        // The expectations must match in number and in order, not just as a set.
        if (!sameFields(*now, state.asset) ||
            !std::equal(rules.begin(), rules.end(), state.expectations.begin(),
                        state.expectations.end(), sameRule)) {
            refuse("is no longer as the change left it");
        }
        // Any asset now below one of these that is not itself among the states stops the removal.
        for (const SubtreeMember& member : subtreeOf(library, keys[i])) {
            if (std::find(keys.begin(), keys.end(), member.key) == keys.end()) {
                refuse("has the asset " + member.path + " below it now");
            }
        }
        LibraryStatement count(
            library, QStringLiteral("SELECT COUNT(*) FROM assignments WHERE asset_id = ?"),
            {static_cast<qlonglong>(now->id)});
        // An asset that has gained tests since it was saved is not removed.
        if (count.next() && count.value(0).toLongLong() > 0) {
            refuse("has tests now");
        }
        ids.push_back(now->id);
    }
    // The assets are named before deletion so their summary rows are refreshed within this edit.
    library.noteAssetsChanged(ids);
    // The deepest first: no asset is removed before the assets below it.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        const QVariantList value{static_cast<qlonglong>(*id)};
        WriteStatement(library, QStringLiteral("DELETE FROM expectations WHERE asset_id = ?"),
                       value);
        WriteStatement(library, QStringLiteral("DELETE FROM assets WHERE id = ?"), value);
    }
    edit.commit();
}

std::size_t RemoveAsset(RecordLibrary& library, const AssetPath& path) {
    EditTransaction edit(library);
    const Asset asset = requireAsset(library, path);
    const auto members = subtreeOf(library, path.key());
    // Counts the tests of the asset and every asset below it, so one test anywhere in the subtree
    // refuses the removal.
    LibraryStatement count(library,
                           QStringLiteral("SELECT COUNT(*) FROM assignments s WHERE s.asset_id IN "
                                          "(SELECT t.id FROM (") +
                               SubtreeSql() + QStringLiteral(") t)"),
                           {QString::fromStdString(path.key())});
    const qlonglong tests = count.next() ? count.value(0).toLongLong() : 0;
    if (tests > 0) {
        throw EditRefused(std::to_string(tests) + (tests == 1 ? " test belongs" : " tests belong") +
                          " to " + asset.path + " or an asset below it; varne unassign --asset " +
                          "moves them off it first");
    }
    // The deepest first: no asset is removed before the assets below it. Its expectations go
    // with it (no test of it is left to be assessed on them).
    for (auto member = members.rbegin(); member != members.rend(); ++member) {
        // Each asset is named before its rows go, so its summary rows are made again within this
        // edit.
        library.noteAssetsChanged(std::span(&member->id, 1));
        const QVariantList id{static_cast<qlonglong>(member->id)};
        WriteStatement(library, QStringLiteral("DELETE FROM expectations WHERE asset_id = ?"), id);
        WriteStatement(library, QStringLiteral("DELETE FROM assets WHERE id = ?"), id);
    }
    edit.commit();
    // The number of assets removed, the asset itself included.
    return members.size();
}

std::vector<AssetOverview> ListAssets(RecordLibrary& library,
                                      const std::optional<AssetPath>& under) {
    std::string top;
    if (under) {
        // Throws EditRefused when `under` names no asset.
        requireAsset(library, *under);
        top = under->key();
    }
    const AssetTestColumns columns = AssetTestColumnsOf(library);
    // Every asset is read, not only those under `under`, because roll-ups from functions to owners
    // need the whole tree. The filter is applied further down.
    LibraryStatement q(
        library, QStringLiteral("SELECT ") + kAssetColumns + QStringLiteral(", a.path_folded, ") +
                     columns.tests + QStringLiteral(", ") + columns.counted + QStringLiteral(", ") +
                     columns.latest + QStringLiteral(" FROM assets a") + columns.join);
    struct Row {
        std::vector<std::string> levels;
        AssetOverview overview;
    };
    std::vector<Row> rows;
    std::vector<DueFacts> facts;
    std::unordered_map<std::int64_t, std::optional<LatestTest>> latestOf;
    while (q.next()) {
        // Column kAssetColumnCount holds the folded key; the test count, the counted time and the
        // two latest-test columns follow.
        const std::string key = q.value(kAssetColumnCount).toString().toStdString();
        Row row;
        row.levels = splitKey(key);
        AssetOverview& o = row.overview;
        o.asset = assetFrom(q);
        // Depth is 0 for a top-level asset and 2 for "a/b/c".
        o.depth = row.levels.size() - 1;
        o.tests = static_cast<std::size_t>(q.value(kAssetColumnCount + 1).toLongLong());
        if (!q.value(kAssetColumnCount + 2).isNull()) {
            o.countsFrom = TestDateOf(q.value(kAssetColumnCount + 2).toString().toStdString());
        }
        o.latestTest = LatestTestOf(q, kAssetColumnCount + 3);
        // A due date needs both a counted test and an interval; either one missing leaves it
        // empty.
        if (o.countsFrom && o.asset.intervalMonths) {
            o.due = DueDateAfter(*o.countsFrom, *o.asset.intervalMonths);
        }
        facts.push_back({o.asset.id, o.asset.parentId, o.asset.kind, o.asset.intervalMonths,
                         o.countsFrom, o.tests > 0});
        latestOf.emplace(o.asset.id, o.latestTest);
        // Keeps the top itself and keys starting with top + "/". So "a/b" keeps "a/b/c" but not
        // "a/bc".
        if (!top.empty() && key != top && key.rfind(top + "/", 0) != 0) {
            continue;
        }
        rows.push_back(std::move(row));
    }
    // A relay is due when any of its functions is; its due date then counts from that part's
    // test, and from none when a part of it was never tested. Its latest test is the latest of
    // its own and its functions' tests.
    std::unordered_map<std::int64_t, std::optional<FailedKinds>> failedOf;
    for (auto& [id, failed] : FailedAssets(library)) {
        failedOf[id] = std::move(failed);
    }
    for (const auto& [function, owner] : FunctionOwners(facts)) {
        // The owner's entry is created here when it has none of its own.
        KeepLater(latestOf[owner], latestOf[function]);
        if (const auto found = failedOf.find(function); found != failedOf.end() && found->second) {
            // Copied first: adding the owner's entry may invalidate the iterator.
            const FailedKinds ofFunction = *found->second;
            AddFailure(failedOf[owner], ofFunction);
        }
    }
    const auto rolledUp = RollUpDue(facts);
    for (Row& row : rows) {
        AssetOverview& o = row.overview;
        o.latestTest = latestOf[o.asset.id];
        if (const auto failed = failedOf.find(o.asset.id); failed != failedOf.end()) {
            o.failed = failed->second;
        }
        const auto found = rolledUp.find(o.asset.id);
        // A rolled-up result replaces the asset's own due date and counting date. Otherwise an
        // asset counts as never tested when it has an interval but no test that did not fail.
        if (found != rolledUp.end()) {
            o.due = found->second.due;
            o.countsFrom = found->second.countsFrom;
            o.neverTested = found->second.neverTested;
        } else {
            o.neverTested = o.asset.intervalMonths && !o.countsFrom;
        }
    }
    // Folded levels are compared one by one, so children follow their parent: ["a"] < ["a","b"] <
    // ["a","c"] < ["b"]. The order is by key, not by the written text.
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.levels < b.levels; });
    std::vector<AssetOverview> out;
    out.reserve(rows.size());
    for (Row& row : rows) {
        out.push_back(std::move(row.overview));
    }
    return out;
}

QDate DueDateAfter(const QDate& latest, int intervalMonths) {
    return latest.addMonths(intervalMonths); // Qt takes the month's last day where it must
}

std::optional<QDate> TestDateOf(const std::string& testedAt) {
    // Only the first ten characters are read, as an ISO YYYY-MM-DD date. Shorter text, or ten
    // characters that are not a valid date, give nothing.
    if (testedAt.size() < 10) {
        return std::nullopt;
    }
    const QDate date =
        QDate::fromString(QString::fromStdString(testedAt.substr(0, 10)), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace varne::library
