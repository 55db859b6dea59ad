#include "library/Expectations.h"

#include "library/Assets.h"
#include "library/EditRefused.h"
#include "library/LibraryStatement.h"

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
    return text ? SqlText(*text) : QVariant(QMetaType::fromType<QString>());
}

std::optional<std::string> optionalText(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

} // namespace

std::vector<StoredExpectation> ExpectationsOfAsset(RecordLibrary& library, std::int64_t assetId) {
    LibraryStatement q(library,
                       QStringLiteral("SELECT id, asset_id, test_kind, quantity, nominal, "
                                      "tolerance, min_value, max_value, added_at, user_name "
                                      "FROM expectations WHERE asset_id = ? ORDER BY id"),
                       {static_cast<qlonglong>(assetId)});
    std::vector<StoredExpectation> out;
    while (q.next()) {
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
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<StoredExpectation> AssetExpectations(RecordLibrary& library, const AssetPath& path) {
    return ExpectationsOfAsset(library, requireAsset(library, path).id);
}

StoredExpectation AddExpectation(RecordLibrary& library, const AssetPath& path,
                                 const assessment::ExpectationText& text, const std::string& user) {
    const auto rule = assessment::MakeExpectation(text);
    if (!rule) {
        throw EditRefused(rule.error());
    }
    // Kept as the rule reads it: the texts without the blanks around them.
    const assessment::ExpectationText kept = assessment::TextOf(*rule);
    EditTransaction edit(library);
    const Asset asset = requireAsset(library, path);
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
        if (!insert.next()) {
            throw EditRefused("the expectation could not be added to " + asset.path);
        }
        stored.id = insert.value(0).toLongLong();
    } // the statement is done before the edit commits
    edit.commit();
    return stored;
}

StoredExpectation RemoveExpectation(RecordLibrary& library, const AssetPath& path,
                                    std::size_t number) {
    EditTransaction edit(library);
    const Asset asset = requireAsset(library, path);
    const auto expectations = ExpectationsOfAsset(library, asset.id);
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
    const StoredExpectation removed = expectations[number - 1];
    WriteStatement(library, QStringLiteral("DELETE FROM expectations WHERE id = ?"),
                   {static_cast<qlonglong>(removed.id)});
    edit.commit();
    return removed;
}

std::string ExpectationLine(const assessment::ExpectationText& text) {
    return text.testKind + " | " + text.quantity + " | " +
           assessment::RuleText(text.nominal.value_or(""), text.tolerance.value_or(""),
                                text.min.value_or(""), text.max.value_or(""));
}

} // namespace varne::library
