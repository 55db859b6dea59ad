/*
 * Stores, lists and edits the rules (expectations) kept for an asset. Every read goes through
 * kExpectationColumns and expectationOf, so their column order must match. AddExpectation,
 * RemoveExpectations and ReplaceExpectation first check the rule text, then do their work in one
 * EditTransaction through addWithin and removeWithin, committing only at the end. A rule is
 * refused with EditRefused when the asset is missing, its texts are malformed, its units misfit
 * the tests, or a number names no expectation. Expectations are numbered from 1 in the order of
 * their ids, as ExpectationsOfAsset lists them.
 */
#include "library/Expectations.h"

#include "library/Assets.h"
#include "library/EditRefused.h"
#include "library/ExpectationFit.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/TextBounds.h"

#include <algorithm>

namespace varne::library {

namespace {

Asset requireAsset(RecordLibrary& library, const AssetPath& path) {
    auto asset = FindAsset(library, path);
    if (!asset) {
        throw EditRefused("there is no asset " + path.text() + " (varne asset add adds it)");
    }
    return *std::move(asset);
}

QVariant optionalText(const std::optional<std::string>& text) {
    // None is bound as a null of string type rather than as an empty text. The column then reads
    // back as null, and the QVariant overload of optionalText turns it back into none.
    return text ? SqlText(*text) : QVariant(QMetaType::fromType<QString>());
}

std::optional<std::string> optionalText(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

} // namespace

namespace {

const QString kExpectationColumns =
    QStringLiteral("SELECT id, asset_id, test_kind, quantity, nominal, tolerance, min_value, "
                   "max_value, added_at, user_name FROM expectations");

// Columns are read by position, in the order of kExpectationColumns; the four optional rule texts
// come back as none when they are null.
StoredExpectation expectationOf(const LibraryStatement& q) {
    StoredExpectation e;
    e.id = q.value(0).toLongLong();
    e.assetId = q.value(1).toLongLong();
    e.text.testKind = q.value(2).toString().toStdString();
    e.text.quantity = q.value(3).toString().toStdString();
    e.text.nominal = optionalText(q.value(4));
    e.text.tolerance = optionalText(q.value(5));
    e.text.min = optionalText(q.value(6));
    e.text.max = optionalText(q.value(7));
    e.addedAt = q.value(8).toString().toStdString();
    e.user = q.value(9).toString().toStdString();
    return e;
}

} // namespace

std::vector<StoredExpectation> ExpectationsOfAsset(RecordLibrary& library, std::int64_t assetId) {
    LibraryStatement q(library,
                       kExpectationColumns + QStringLiteral(" WHERE asset_id = ? ORDER BY id"),
                       {static_cast<qlonglong>(assetId)});
    std::vector<StoredExpectation> out;
    while (q.next()) {
        out.push_back(expectationOf(q));
    }
    return out;
}

std::unordered_map<std::int64_t, std::vector<StoredExpectation>>
ExpectationsOfAssets(RecordLibrary& library, std::span<const std::int64_t> assetIds) {
    std::unordered_map<std::int64_t, std::vector<StoredExpectation>> out;
    // Ids are bound in pieces of at most the dialect's values per statement. Example: 2500 ids
    // with a limit of 999 make three statements, of 999, 999 and 502 ids.
    const std::size_t piece = library.dialect().valuesPerStatement();
    for (std::size_t first = 0; first < assetIds.size(); first += piece) {
        const std::size_t count = std::min(piece, assetIds.size() - first);
        QVariantList values;
        for (std::size_t i = 0; i < count; ++i) {
            values << static_cast<qlonglong>(assetIds[first + i]);
            // The map holds every id asked for, with an empty list for an asset without
            // expectations.
            out.try_emplace(assetIds[first + i]);
        }
        LibraryStatement q(library,
                           kExpectationColumns + QStringLiteral(" WHERE asset_id IN (") +
                               SqlMarks(count) + QStringLiteral(") ORDER BY asset_id, id"),
                           values);
        while (q.next()) {
            StoredExpectation e = expectationOf(q);
            out[e.assetId].push_back(std::move(e));
        }
    }
    return out;
}

std::vector<StoredExpectation> AssetExpectations(RecordLibrary& library, const AssetPath& path) {
    return ExpectationsOfAsset(library, requireAsset(library, path).id);
}

std::string ExpectationTextProblem(const assessment::ExpectationText& text) {
    // Checks each text that is present with TextProblem and kLongestName, and returns the first
    // problem found. The order is test kind, quantity, nominal, tolerance, minimum, maximum; test
    // kind and quantity are always checked, even when empty.
    for (const auto& [name, value] :
         {std::pair{"the test kind", std::optional<std::string>(text.testKind)},
          std::pair{"the quantity", std::optional<std::string>(text.quantity)},
          std::pair{"the nominal", text.nominal}, std::pair{"the tolerance", text.tolerance},
          std::pair{"the minimum", text.min}, std::pair{"the maximum", text.max}}) {
        if (value) {
            if (std::string problem = TextProblem(name, *value, kLongestName); !problem.empty()) {
                return problem;
            }
        }
    }
    return {};
}

namespace {

// The rule read from its texts, kept as it reads them (without the blanks around them).
// Throws EditRefused when a text or the rule is malformed.
assessment::Expectation checkedRule(const assessment::ExpectationText& text) {
    if (const std::string problem = ExpectationTextProblem(text); !problem.empty()) {
        throw EditRefused(problem);
    }
    // The rule is parsed only after its texts pass, and a parse error's message becomes the
    // refusal.
    auto rule = assessment::MakeExpectation(text);
    if (!rule) {
        throw EditRefused(rule.error());
    }
    return *std::move(rule);
}

// Adds the rule to the asset within the caller's edit.
StoredExpectation addWithin(RecordLibrary& library, const Asset& asset,
                            const assessment::Expectation& rule, const std::string& user) {
    // A unit the tests never report the quantity in would fail every check it made.
    if (const std::string misfit = UnitMisfit(FitOfExpectation(library, asset.id, rule), rule);
        !misfit.empty()) {
        throw EditRefused(misfit);
    }
    // The stored texts are written back from the parsed rule, not taken from the caller's texts,
    // so what is kept is the rule as it was read.
    const assessment::ExpectationText kept = assessment::TextOf(rule);
    // The id stays 0 until the insert returns the real one.
    StoredExpectation stored{0, asset.id, kept, UtcNowText().toStdString(), user};
    {
        LibraryStatement insert(
            library,
            QStringLiteral("INSERT INTO expectations (asset_id, test_kind, quantity, nominal, "
                           "tolerance, min_value, max_value, added_at, user_name) VALUES (?, ?, "
                           "?, ?, ?, ?, ?, ?, ?) RETURNING id"),
            {static_cast<qlonglong>(asset.id), SqlText(kept.testKind), SqlText(kept.quantity),
             optionalText(kept.nominal), optionalText(kept.tolerance), optionalText(kept.min),
             optionalText(kept.max), QString::fromStdString(stored.addedAt), SqlText(user)},
            LibraryStatement::Purpose::Write);
        // RETURNING id yields one row on success; getting no row is refused rather than returning
        // id 0.
        if (!insert.next()) {
            throw EditRefused("the expectation could not be added to " + asset.path);
        }
        stored.id = insert.value(0).toLongLong();
    } // the statement is done before the edit commits
    return stored;
}

// Removes the asset's expectations of these numbers within the caller's edit.
std::vector<StoredExpectation> removeWithin(RecordLibrary& library, const Asset& asset,
                                            std::vector<std::size_t> numbers) {
    // Duplicates collapse, so asking for 2 twice removes expectation 2 once; the sorted order is
    // also the order of the returned list.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    const auto expectations = ExpectationsOfAsset(library, asset.id);
    // Every number is checked before any row is deleted, so one bad number throws before anything
    // is removed. Example: with three expectations, number 5 gives "R has 3 expectations (varne
    // expect R --list shows them); there is no expectation 5".
    for (const std::size_t number : numbers) {
        if (number == 0 || number > expectations.size()) {
            throw EditRefused(asset.path + " has " +
                              (expectations.empty()
                                   ? std::string("no expectations")
                                   : (expectations.size() == 1
                                          ? std::string("one expectation")
                                          : std::to_string(expectations.size()) + " expectations") +
                                         " (varne expect " + asset.path + " --list shows them)") +
                              "; there is no expectation " + std::to_string(number));
        }
    }
    std::vector<StoredExpectation> removed;
    for (const std::size_t number : numbers) {
        // Numbers index the list read before any deletion, so removing one does not shift the
        // positions of the others.
        removed.push_back(expectations[number - 1]);
        WriteStatement(library, QStringLiteral("DELETE FROM expectations WHERE id = ?"),
                       {static_cast<qlonglong>(removed.back().id)});
    }
    return removed;
}

} // namespace

StoredExpectation AddExpectation(RecordLibrary& library, const AssetPath& path,
                                 const assessment::ExpectationText& text, const std::string& user) {
    // The rule is checked before the edit opens, so malformed text is refused without starting
    // one.
    const assessment::Expectation rule = checkedRule(text);
    // Asset lookup, unit check and insert all run inside the edit, and commit is reached only when
    // each has succeeded.
    EditTransaction edit(library);
    const StoredExpectation stored = addWithin(library, requireAsset(library, path), rule, user);
    edit.commit();
    return stored;
}

StoredExpectation RemoveExpectation(RecordLibrary& library, const AssetPath& path,
                                    std::size_t number) {
    // front() always has an element here, because removeWithin either throws or removes the one
    // number given.
    return RemoveExpectations(library, path, {number}).front();
}

std::vector<StoredExpectation> RemoveExpectations(RecordLibrary& library, const AssetPath& path,
                                                  std::vector<std::size_t> numbers) {
    EditTransaction edit(library);
    auto removed = removeWithin(library, requireAsset(library, path), std::move(numbers));
    edit.commit();
    return removed;
}

std::pair<StoredExpectation, StoredExpectation>
ReplaceExpectation(RecordLibrary& library, const AssetPath& path, std::size_t number,
                   const assessment::ExpectationText& text, const std::string& user) {
    const assessment::Expectation rule = checkedRule(text);
    EditTransaction edit(library);
    const Asset asset = requireAsset(library, path);
    // Removing and adding share one edit, so commit is reached only when both succeed. The new
    // rule is inserted as a new row with its own id, not the removed one's.
    StoredExpectation removed = removeWithin(library, asset, {number}).front();
    StoredExpectation added = addWithin(library, asset, rule, user);
    edit.commit();
    return {std::move(removed), std::move(added)};
}

std::string ExpectationLine(const assessment::ExpectationText& text) {
    // Absent parts become empty texts for RuleText, and the line reads "kind | quantity | rule".
    return text.testKind + " | " + text.quantity + " | " +
           assessment::RuleText(text.nominal.value_or(""), text.tolerance.value_or(""),
                                text.min.value_or(""), text.max.value_or(""));
}

} // namespace varne::library
