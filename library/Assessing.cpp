/*
 * Assesses stored tests against the expectations of their assets, then writes a verdict per test,
 * a check per applied rule, and the kept rule that each check points to. Assessor sorts and
 * de-duplicates the ids and takes them in batches of 4096. Each batch reads records, assignments
 * and old verdicts, then the rules of assets not yet seen, then the quantities and curve points of
 * only those tests a rule applies to. It then deletes stale verdicts and old checks, upserts
 * verdicts and keeps new rules, and only afterwards adds the checks that refer to them.
 */
#include "library/Assessing.h"

#include "assessment/Assessment.h"
#include "assessment/TextScan.h"
#include "library/Expectations.h"
#include "library/LibraryError.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"

#include <QSqlQuery>
#include <QString>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace varne::library {

namespace {

using assessment::Check;

// Tests read, assessed and written at a time.
constexpr std::size_t kTestsAtATime = 4096;

// The columns of a kept rule, and those of them that identify it (with ruleKey).
const QString kRuleColumns =
    QStringLiteral("expectation_id, test_kind, quantity, unit, nominal_text, tolerance_text, "
                   "min_text, max_text, nominal, tolerance, low, high, min_value, max_value, "
                   "made_at");
// Must equal the number of names in kRuleColumns (15), because SqlRows and rowsPerStatement in
// keepNewRules size their placeholders and batches from it.
constexpr std::size_t kRuleColumnCount = 15;
// Same order as the arguments of ruleKey: keptRuleKey reads these nine columns one after another,
// so reordering either side breaks the match between kept rules and checks.
const QString kRuleKeyColumns = QStringLiteral(
    "expectation_id, quantity, unit, nominal, tolerance, low, high, min_value, max_value");

QVariant idValue(std::int64_t id) {
    return QVariant(static_cast<qlonglong>(id));
}

QVariant numberOrNull(const std::optional<double>& number) {
    // A null typed as double, so a missing number is bound as NULL rather than as 0.
    return number ? QVariant(*number) : QVariant(QMetaType::fromType<double>());
}

QVariant textOrNull(const std::optional<std::string>& text) {
    return text ? SqlText(*text) : QVariant(QMetaType::fromType<QString>());
}

std::optional<double> numberOf(const QVariant& value) {
    // Maps NULL to nullopt, which keeps an absent number apart from 0 in rule keys.
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

// Calls `run(first, count)` over [0, size) in pieces of at most `piece`.
template <typename Run> void inPieces(std::size_t size, std::size_t piece, Run run) {
    // Example: size 10 and piece 4 call run(0,4), run(4,4) and run(8,2); size 0 makes no call.
    for (std::size_t first = 0; first < size; first += piece) {
        run(first, std::min(piece, size - first));
    }
}

// An expectation ready to apply.
struct Rule {
    // The expectation as stored, with its id and texts; ruleValues copies its test kind and texts
    // into new kept rules.
    StoredExpectation stored;
    std::optional<assessment::Expectation> expectation; // none when its texts no longer read
    std::string unreadable;                             // then why
    std::string kind;                                   // FoldHeading of its test kind
    bool knee = false; // names a quantity of an excitation curve's knee point
};

// A check of a rule whose texts no longer read (a library changed by hand).
Check unreadableCheck(const Rule& rule) {
    // Fills only the quantity, the four texts (empty when absent) and the reason; every other
    // member keeps its Check default.
    Check check;
    const assessment::ExpectationText& text = rule.stored.text;
    check.quantity = text.quantity;
    check.nominalText = text.nominal.value_or("");
    check.toleranceText = text.tolerance.value_or("");
    check.minText = text.min.value_or("");
    check.maxText = text.max.value_or("");
    check.reason = "the rule cannot be read: " + rule.unreadable;
    return check;
}

// What identifies a kept rule: all of a check but what it measured and found.
std::string ruleKey(std::int64_t expectationId, const std::string& quantity,
                    const std::string& unit, std::initializer_list<std::optional<double>> numbers) {
    // Fields are joined by the 0x1f unit separator so that adjacent fields stay apart; an absent
    // number leaves its field empty, which no present number matches.
    std::string key = std::to_string(expectationId);
    key += '\x1f' + quantity + '\x1f' + unit;
    for (const std::optional<double>& n : numbers) {
        key += '\x1f';
        // A number is written as the 16 hex digits of its bit pattern, so keys compare exact bits:
        // 0.0 and -0.0 give different keys.
        if (n) {
            // 16 hex digits plus the terminating null.
            char bits[17];
            std::snprintf(bits, sizeof bits, "%016llx",
                          static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(*n)));
            key += bits;
        }
    }
    return key;
}

// The six numbers go in the order of kRuleKeyColumns after its first three, matching what
// keptRuleKey rebuilds from a row.
std::string ruleKey(std::int64_t expectationId, const Check& c) {
    return ruleKey(expectationId, c.quantity, c.unit,
                   {c.nominal, c.tolerance, c.low, c.high, c.min, c.max});
}

// A test of the selection as read for its assessment.
struct Candidate {
    std::int64_t recordId = 0;
    std::optional<std::int64_t> assetId;
    // Whether a verdict row existed before this run; it decides whether old checks or a stale
    // verdict are deleted.
    bool hadVerdict = false;
    std::string heading;            // folded, of a test of an asset
    // Points into Assessor::rules_, in the asset's rule order; checksOf uses the same index for
    // the check each rule gave.
    std::vector<const Rule*> rules; // those that apply to it
    TestRecord record;              // its quantities and curve, read when a rule applies
};

// Runs `select` over the rows whose `column` is one of `ids` (ascending), calling `row` for each:
// one range of ids when `dense` (the rows of other ids in it are read too, for the caller to
// pass over), else lists of them.
void readOver(RecordLibrary& library, std::span<const std::int64_t> ids, bool dense,
              const QString& select, const QString& column, const QString& order,
              const std::function<void(LibraryStatement&)>& row) {
    // Returning here also keeps ids.front() and ids.back() below from being read on an empty span.
    if (ids.empty()) {
        return;
    }
    // The range ids.front()..ids.back() covers every id only because ids is ascending.
    if (dense) {
        LibraryStatement q(library,
                           select + QStringLiteral(" WHERE ") + column +
                               QStringLiteral(" BETWEEN ? AND ?") + order,
                           {idValue(ids.front()), idValue(ids.back())});
        while (q.next()) {
            row(q);
        }
        return;
    }
    // Lists are capped at the dialect's values per statement; with an ORDER BY the pieces arrive
    // in ascending id order, so rows stay ordered across pieces.
    const std::size_t piece = library.dialect().valuesPerStatement();
    inPieces(ids.size(), piece, [&](std::size_t first, std::size_t count) {
        QVariantList values;
        for (std::size_t i = 0; i < count; ++i) {
            values << idValue(ids[first + i]);
        }
        LibraryStatement q(library,
                           select + QStringLiteral(" WHERE ") + column + QStringLiteral(" IN (") +
                               SqlMarks(count) + QStringLiteral(")") + order,
                           values);
        while (q.next()) {
            row(q);
        }
    });
}

// Runs `sql` + " (ids)" over the ids in pieces, the full piece's statement prepared once.
class IdStatement {
public:
    IdStatement(RecordLibrary& library, QString sql)
        : library_(library), sql_(std::move(sql)), piece_(library.dialect().valuesPerStatement()) {}

    void run(std::span<const std::int64_t> ids) {
        inPieces(ids.size(), piece_, [&](std::size_t first, std::size_t count) {
            QVariantList values;
            for (std::size_t i = 0; i < count; ++i) {
                values << idValue(ids[first + i]);
            }
            // A short final piece gets a one-off statement with exactly its count of marks, and
            // only full pieces share the prepared one. Example: with 999 values per statement,
            // 2500 ids run the prepared statement twice and a 502-mark statement once.
            if (count < piece_) {
                WriteStatement(library_, statement(count), values);
                return;
            }
            if (!full_) {
                // Prepared on the first full piece only, so runs shorter than a piece never
                // prepare it.
                full_.emplace(library_, statement(count));
            }
            full_->run(values);
        });
    }

private:
    QString statement(std::size_t count) const {
        return sql_ + QStringLiteral(" (") + SqlMarks(count) + QStringLiteral(")");
    }

    RecordLibrary& library_;
    QString sql_;
    std::size_t piece_;
    std::optional<PreparedStatement> full_;
};

// Holds one timestamp plus the rules and kept-rule ids cached for a single assessment;
// AssessWithinEdit and ForgetVerdicts each build a fresh one, so nothing is cached between calls.
class Assessor {
public:
    // now_ is read once, so every verdict and new kept rule of this assessment gets the same time.
    // Verdicts upsert on record_id, replacing a test's previous row in place, while checks are
    // only inserted, which is why old checks are deleted first.
    explicit Assessor(RecordLibrary& library)
        : library_(library), now_(UtcNowText()),
          deleteChecks_(library, QStringLiteral("DELETE FROM checks WHERE record_id IN")),
          deleteVerdicts_(library, QStringLiteral("DELETE FROM verdicts WHERE record_id IN")),
          verdicts_(library,
                    QStringLiteral("INSERT INTO verdicts (record_id, asset_id, verdict, "
                                   "assessed_at)"),
                    {SqlColumn::Integer, SqlColumn::Integer, SqlColumn::Text, SqlColumn::Text},
                    QStringLiteral("ON CONFLICT (record_id) DO UPDATE SET asset_id = "
                                   "excluded.asset_id, verdict = excluded.verdict, "
                                   "assessed_at = excluded.assessed_at")),
          checks_(library,
                  QStringLiteral("INSERT INTO checks (record_id, ordinal, rule_id, measured, "
                                 "verdict, reason)"),
                  {SqlColumn::Integer, SqlColumn::Integer, SqlColumn::Integer, SqlColumn::Real,
                   SqlColumn::Text, SqlColumn::Text}) {}

    AssessmentOutcome assess(std::span<const std::int64_t> recordIds,
                             const AssessProgress& progress) {
        // Sorting and removing duplicates give the ascending unique ids that readOver,
        // binary_search and the dense test rely on; a test listed twice is assessed once.
        std::vector<std::int64_t> ids(recordIds.begin(), recordIds.end());
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        AssessmentOutcome outcome;
        if (progress) {
            progress(0, ids.size());
        }
        // Statistics refreshed once the first tests' verdicts and rules are written, when many
        // more follow.
        refreshStatistics_ = ids.size() > kTestsAtATime;
        // Empty ids make no call, so assessSome never sees an empty span. The statistics refresh
        // only for more than 4096 tests, because exactly 4096 form a single batch with nothing
        // after it.
        inPieces(ids.size(), kTestsAtATime, [&](std::size_t first, std::size_t count) {
            assessSome(std::span(ids).subspan(first, count), outcome);
            if (progress) {
                progress(first + count, ids.size());
            }
        });
        // checks_ is never flushed inside assessSome, so this writes whatever checks it still
        // holds.
        verdicts_.flush();
        checks_.flush();
        return outcome;
    }

    // Checks are removed before the verdicts they refer to.
    void forget(std::span<const std::int64_t> ids) {
        deleteChecks_.run(ids);
        deleteVerdicts_.run(ids);
    }

private:
    // Assesses one batch of ascending unique ids. The batch counts as dense when the id span is
    // under twice the count: ids 100..4195 (4096 ids, span 4095 < 8192) are read as one BETWEEN
    // range, while ids 1 and 10000 (span 9999, not under 4) are read as lists.
    void assessSome(std::span<const std::int64_t> ids, AssessmentOutcome& outcome) {
        // Close together (the whole library, a range of it): ranges read at once.
        const bool dense = static_cast<std::uint64_t>(ids.back() - ids.front()) < 2 * ids.size();
        // Candidates are built in ascending record id order; an id with no records row gets no
        // candidate and is counted in no outcome field.
        std::vector<Candidate> candidates;
        std::unordered_map<std::int64_t, std::size_t> indexOf;
        // Each table read on its own, along its key: a join of them leaves the engine to guess
        // that the range of one is the range of the others, and PostgreSQL reads every
        // assignment instead.
        readOver(library_, ids, dense, QStringLiteral("SELECT r.id, r.heading FROM records r"),
                 QStringLiteral("r.id"), QStringLiteral(" ORDER BY r.id"),
                 [&](LibraryStatement& q) {
                     const std::int64_t id = q.value(0).toLongLong();
                     // A dense range also returns records whose ids were not asked for; they are
                     // skipped here.
                     if (!std::binary_search(ids.begin(), ids.end(), id)) {
                         return;
                     }
                     Candidate c;
                     c.recordId = id;
                     c.heading = q.value(1).toString().toStdString();
                     indexOf.emplace(id, candidates.size());
                     candidates.push_back(std::move(c));
                 });
        // Finds a row's record id among this batch's candidates, or gives null for ids that the
        // dense range read but nobody asked for.
        const auto selected = [&](const QVariant& id) -> Candidate* {
            const auto found = indexOf.find(id.toLongLong());
            return found == indexOf.end() ? nullptr : &candidates[found->second];
        };
        readOver(library_, ids, dense,
                 QStringLiteral("SELECT s.record_id, s.asset_id FROM assignments s"),
                 QStringLiteral("s.record_id"), {}, [&](LibraryStatement& q) {
                     if (Candidate* c = selected(q.value(0))) {
                         c->assetId = q.value(1).toLongLong();
                     }
                 });
        readOver(library_, ids, dense, QStringLiteral("SELECT v.record_id FROM verdicts v"),
                 QStringLiteral("v.record_id"), {}, [&](LibraryStatement& q) {
                     if (Candidate* c = selected(q.value(0))) {
                         c->hadVerdict = true;
                     }
                 });
        for (Candidate& c : candidates) {
            // Folded here the same way rule kinds are folded in readRules, so the substring match
            // below compares like with like.
            c.heading = c.assetId ? FoldHeading(c.heading) : std::string();
        }
        // The rules are read once the rows are: PostgreSQL reads a forward-only result row by
        // row, and another statement on the connection would end it.
        std::vector<std::int64_t> assetsToRead;
        for (const Candidate& c : candidates) {
            // rules_ already has an entry for every asset read before, even one with no
            // expectations, so each asset's rules are read only once per Assessor.
            if (c.assetId && !rules_.contains(*c.assetId)) {
                assetsToRead.push_back(*c.assetId);
            }
        }
        std::sort(assetsToRead.begin(), assetsToRead.end());
        assetsToRead.erase(std::unique(assetsToRead.begin(), assetsToRead.end()),
                           assetsToRead.end());
        readRules(assetsToRead);
        for (Candidate& c : candidates) {
            if (c.assetId) {
                // rulesOf's operator[] would create an empty entry for an unread asset, but every
                // asset here was read just above.
                for (const Rule& rule : rulesOf(*c.assetId)) {
                    // A rule applies when its folded kind occurs anywhere in the folded heading,
                    // so an empty kind matches every heading. c.rules keeps the asset's rule
                    // order, which becomes the checks' ordinal order.
                    if (c.heading.find(rule.kind) != std::string::npos) {
                        c.rules.push_back(&rule);
                    }
                }
            }
        }

        std::vector<std::int64_t> measured; // the tests a rule applies to
        std::vector<std::int64_t> curves;   // of them, those a rule of the knee point applies to
        // Both lists follow the ascending candidate order, as readOver needs for its range and the
        // curve reader needs for binary_search.
        for (const Candidate& c : candidates) {
            if (!c.rules.empty()) {
                measured.push_back(c.recordId);
                if (std::any_of(c.rules.begin(), c.rules.end(),
                                [](const Rule* r) { return r->knee; })) {
                    curves.push_back(c.recordId);
                }
            }
        }
        const auto candidateOf = [&](const QVariant& id) -> Candidate* {
            const auto found = indexOf.find(id.toLongLong());
            // Only candidates with rules take quantities and curve points; rows of other tests in
            // a dense range are ignored.
            return found == indexOf.end() || found->second >= candidates.size() ||
                           candidates[found->second].rules.empty()
                       ? nullptr
                       : &candidates[found->second];
        };
        readOver(library_, measured, dense,
                 QStringLiteral("SELECT q.record_id, q.name, q.value, q.unit FROM quantities q"),
                 QStringLiteral("q.record_id"), QStringLiteral(" ORDER BY q.record_id, q.ordinal"),
                 [&](LibraryStatement& q) {
                     if (Candidate* c = candidateOf(q.value(0))) {
                         // Rows come ordered by ordinal, so quantities keep their recorded order;
                         // a NULL value becomes NaN instead of 0.
                         c->record.quantities.push_back(
                             {q.value(1).toString().toStdString(),
                              q.value(2).isNull() ? std::numeric_limits<double>::quiet_NaN()
                                                  : q.value(2).toDouble(),
                              q.value(3).toString().toStdString()});
                     }
                 });
        readOver(library_, curves, dense,
                 QStringLiteral("SELECT c.record_id, c.current_a, c.voltage_v FROM "
                                "curve_points c"),
                 QStringLiteral("c.record_id"), QStringLiteral(" ORDER BY c.record_id, c.ordinal"),
                 [&](LibraryStatement& q) {
                     Candidate* c = candidateOf(q.value(0));
                     // A dense range returns the curve points of every test in it, including tests
                     // whose rules never use the knee point; binary_search on the ascending curves
                     // list drops those.
                     if (c != nullptr &&
                         std::binary_search(curves.begin(), curves.end(), c->recordId)) {
                         const auto number = [&q](int column) {
                             return q.value(column).isNull()
                                        ? std::numeric_limits<float>::quiet_NaN()
                                        : static_cast<float>(q.value(column).toDouble());
                         };
                         c->record.curve.push_back({number(1), number(2)});
                     }
                 });

        std::vector<std::int64_t> replaced; // tests whose checks before are removed
        std::vector<std::int64_t> stale;    // tests of no asset that kept a verdict
        for (const Candidate& c : candidates) {
            // A test with a previous verdict and an asset keeps its verdict row, which the upsert
            // overwrites, but loses its checks. One with no asset loses both, since it gets no new
            // verdict. Tests without a previous verdict need no deletion.
            if (c.hadVerdict) {
                (c.assetId ? replaced : stale).push_back(c.recordId);
            }
        }
        forget(stale);
        deleteChecks_.run(replaced);

        std::vector<std::int64_t> assets;
        for (const Candidate& c : candidates) {
            if (c.assetId) {
                assets.push_back(*c.assetId);
            }
        }
        // Called with one entry per assigned test, so an asset may appear more than once.
        library_.noteAssetsChanged(assets);

        // checksOf[n] belongs to candidates[n], and checksOf[n][i] is the check of
        // candidates[n].rules[i]; keepNewRules and the check writer below depend on both
        // alignments.
        std::vector<std::vector<Check>> checksOf(candidates.size());
        for (std::size_t n = 0; n < candidates.size(); ++n) {
            const Candidate& c = candidates[n];
            // Unassigned tests are only counted: no verdict is written, and any old one was
            // removed as stale.
            if (!c.assetId) {
                ++outcome.unassigned;
                continue;
            }
            std::vector<Check>& checks = checksOf[n];
            if (!c.rules.empty()) {
                const auto quantities = assessment::AssessableQuantities(c.record);
                for (const Rule* rule : c.rules) {
                    // A rule whose texts failed to read still yields a check carrying its reason,
                    // so positions keep matching c.rules.
                    checks.push_back(rule->expectation ? assessment::AssessQuantity(
                                                             *rule->expectation, quantities)
                                                       : unreadableCheck(*rule));
                }
            }
            // A test of an asset with no applying rule passes an empty list here and still gets a
            // verdict row.
            const assessment::Verdict verdict = assessment::TestVerdict(checks);
            switch (verdict) {
            case assessment::Verdict::Pass:
                ++outcome.passed;
                break;
            case assessment::Verdict::Fail:
                ++outcome.failed;
                break;
            case assessment::Verdict::NotAssessed:
                ++outcome.notAssessed;
                break;
            }
            verdicts_.add({idValue(c.recordId), idValue(*c.assetId), verdictText(verdict), now_});
        }
        // The verdicts and the new rules are written before the checks that refer to them.
        verdicts_.flush();
        // New rules must exist before checks are added, because each check stores a rule id that
        // ruleIdOf takes from keptRules_.
        keepNewRules(candidates, checksOf);
        // Runs at most once per assessment, after the first batch's verdicts and rules are
        // written, so later batches run against fresh statistics.
        if (refreshStatistics_) {
            refreshStatistics_ = false;
            for (const QString& sql : library_.dialect().refreshStatistics(
                     {QStringLiteral("verdicts"), QStringLiteral("check_rules")})) {
                // Not a statement that can be prepared: run as it is.
                QSqlQuery query(library_.database());
                // A failed refresh throws like a failed write and ends the assessment.
                if (!query.exec(sql)) {
                    ThrowStatementError(library_.location(), LibraryStatement::Purpose::Write,
                                        query.lastError());
                }
            }
        }
        for (std::size_t n = 0; n < candidates.size(); ++n) {
            const Candidate& c = candidates[n];
            for (std::size_t i = 0; i < checksOf[n].size(); ++i) {
                const Check& check = checksOf[n][i];
                // The ordinal is the check's index, which is also its rule's index in c.rules.
                checks_.add({idValue(c.recordId), static_cast<int>(i),
                             idValue(ruleIdOf(*c.rules[i], check)), numberOrNull(check.measured),
                             verdictText(check.verdict), SqlText(check.reason)});
            }
        }
    }

    static QVariant verdictText(assessment::Verdict verdict) {
        const std::string_view text = assessment::VerdictText(verdict);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    // The expectations of these assets (none of them read before) and the rules kept for them.
    void readRules(std::span<const std::int64_t> assetIds) {
        // Called with sorted unique assets not yet in rules_; with none, no statement runs and
        // keptRules_ is unchanged.
        if (assetIds.empty()) {
            return;
        }
        auto expectations = ExpectationsOfAssets(library_, assetIds);
        QVariantList expectationIds;
        for (const std::int64_t assetId : assetIds) {
            // operator[] creates the asset's entry even when it has no expectations, marking it as
            // read.
            std::vector<Rule>& rules = rules_[assetId];
            for (StoredExpectation& stored : expectations[assetId]) {
                Rule rule;
                const auto made = assessment::MakeExpectation(stored.text);
                // An unreadable expectation is still kept as a rule with its error text, so it is
                // applied and reported rather than skipped.
                if (made) {
                    rule.expectation = *made;
                } else {
                    rule.unreadable = made.error();
                }
                rule.kind = FoldHeading(stored.text.testKind);
                // Only a quantity equal, case ignored, to the knee voltage or knee current name
                // makes curve points be read for a test.
                rule.knee =
                    assessment::EqualIgnoringCase(stored.text.quantity, assessment::kKneeVoltage) ||
                    assessment::EqualIgnoringCase(stored.text.quantity, assessment::kKneeCurrent);
                expectationIds << idValue(stored.id);
                rule.stored = std::move(stored);
                rules.push_back(std::move(rule));
            }
        }
        // Loads the ids of rules already kept for these expectations, in pieces of the dialect's
        // values per statement, keyed the same way checks are, so ruleIdOf can find them without
        // writing.
        inPieces(static_cast<std::size_t>(expectationIds.size()),
                 library_.dialect().valuesPerStatement(),
                 [&](std::size_t first, std::size_t count) {
                     LibraryStatement q(
                         library_,
                         QStringLiteral("SELECT id, ") + kRuleKeyColumns +
                             QStringLiteral(" FROM check_rules WHERE expectation_id IN (") +
                             SqlMarks(count) + QStringLiteral(")"),
                         expectationIds.mid(static_cast<qsizetype>(first),
                                            static_cast<qsizetype>(count)));
                     while (q.next()) {
                         // emplace keeps the first id when two kept rows share a key.
                         keptRules_.emplace(keptRuleKey(q, 1), q.value(0).toLongLong());
                     }
                 });
    }

    // The asset's rules, read before by readRules.
    const std::vector<Rule>& rulesOf(std::int64_t assetId) { return rules_[assetId]; }

    // The key of a kept rule whose key columns (kRuleKeyColumns) start at `column`.
    static std::string keptRuleKey(const LibraryStatement& q, int column) {
        // Both callers pass 1, since column 0 holds the rule's id; the columns are read as
        // expectation id, quantity and unit, then six numbers, with NULL ones taken as absent.
        return ruleKey(q.value(column).toLongLong(), q.value(column + 1).toString().toStdString(),
                       q.value(column + 2).toString().toStdString(),
                       {numberOf(q.value(column + 3)), numberOf(q.value(column + 4)),
                        numberOf(q.value(column + 5)), numberOf(q.value(column + 6)),
                        numberOf(q.value(column + 7)), numberOf(q.value(column + 8))});
    }

    // The values of a new kept rule, in the order of kRuleColumns.
    QVariantList ruleValues(const Rule& rule, const Check& check) const {
        const assessment::ExpectationText& text = rule.stored.text;
        // Quantity, unit and the six numbers come from the check; the test kind and the four texts
        // come from the stored expectation; made_at is the assessment's timestamp.
        return {
            idValue(rule.stored.id),       SqlText(text.testKind),   SqlText(check.quantity),
            SqlText(check.unit),           textOrNull(text.nominal), textOrNull(text.tolerance),
            textOrNull(text.min),          textOrNull(text.max),     numberOrNull(check.nominal),
            numberOrNull(check.tolerance), numberOrNull(check.low),  numberOrNull(check.high),
            numberOrNull(check.min),       numberOrNull(check.max),  now_};
    }

    // Keeps the rules these checks used that the library does not keep yet, many to a
    // statement, each read back with its key (an engine's statement gives its rows back in no
    // promised order).
    void keepNewRules(const std::vector<Candidate>& candidates,
                      const std::vector<std::vector<Check>>& checksOf) {
        QVariantList values;
        std::unordered_set<std::string> added;
        std::size_t rows = 0;
        // Each row takes 15 values, and a statement holds at least one row. Example: 999 values
        // per statement gives 66 rows per insert.
        const std::size_t rowsPerStatement =
            std::max<std::size_t>(1, library_.dialect().valuesPerStatement() / kRuleColumnCount);
        const auto write = [&] {
            if (rows == 0) {
                return;
            }
            // RETURNING gives each new id together with its key columns, and each id is stored
            // under the key rebuilt from those columns rather than by row position.
            LibraryStatement q(library_,
                               QStringLiteral("INSERT INTO check_rules (") + kRuleColumns +
                                   QStringLiteral(") VALUES ") + SqlRows(rows, kRuleColumnCount) +
                                   QStringLiteral(" RETURNING id, ") + kRuleKeyColumns,
                               values, LibraryStatement::Purpose::Write);
            while (q.next()) {
                keptRules_.emplace(keptRuleKey(q, 1), q.value(0).toLongLong());
            }
            values.clear();
            rows = 0;
        };
        for (std::size_t n = 0; n < candidates.size(); ++n) {
            for (std::size_t i = 0; i < checksOf[n].size(); ++i) {
                const Rule& rule = *candidates[n].rules[i];
                const Check& check = checksOf[n][i];
                std::string key = ruleKey(rule.stored.id, check);
                // Skips rules kept before and rules already queued in this call, so each key is
                // inserted at most once.
                if (keptRules_.contains(key) || !added.insert(std::move(key)).second) {
                    continue;
                }
                values << ruleValues(rule, check);
                // A full statement is sent at once; the last, partial one is sent after the loop.
                if (++rows == rowsPerStatement) {
                    write();
                }
            }
        }
        write();
    }

    // The kept rule the check used: the one kept before, else a new one.
    std::int64_t ruleIdOf(const Rule& rule, const Check& check) {
        std::string key = ruleKey(rule.stored.id, check);
        const auto found = keptRules_.find(key);
        // Normally found here, either loaded by readRules or stored by keepNewRules.
        if (found != keptRules_.end()) {
            return found->second;
        }
        // Kept by keepNewRules, unless the engine gave its numbers back changed.
        if (!addRule_) {
            // Prepared once, on first need, for single-row inserts.
            addRule_.emplace(library_, QStringLiteral("INSERT INTO check_rules (") + kRuleColumns +
                                           QStringLiteral(") VALUES ") +
                                           SqlRows(1, kRuleColumnCount) +
                                           QStringLiteral(" RETURNING id"));
        }
        addRule_->run(ruleValues(rule, check));
        // No returned row means the insert gave no id, so the assessment stops with LibraryError
        // rather than store a check without its rule.
        if (!addRule_->next()) {
            throw LibraryError("the record library " + library_.location().describe() +
                               " cannot be written: a check's rule was not kept");
        }
        const std::int64_t id = addRule_->value(0).toLongLong();
        addRule_->finish();
        // Cached, so later checks of the same rule reuse this id instead of inserting again.
        keptRules_.emplace(std::move(key), id);
        return id;
    }

    RecordLibrary& library_;
    QString now_;
    IdStatement deleteChecks_;
    IdStatement deleteVerdicts_;
    RowInserter verdicts_;
    RowInserter checks_;
    std::optional<PreparedStatement> addRule_;
    // Per asset, in expectation order; Candidate::rules points into these vectors, so they must
    // not grow while a batch's candidates exist.
    std::unordered_map<std::int64_t, std::vector<Rule>> rules_;
    // Rule key to check_rules id, for rules loaded or inserted during this assessment.
    std::unordered_map<std::string, std::int64_t> keptRules_;
    bool refreshStatistics_ = false;
};

} // namespace

AssessmentOutcome& AssessmentOutcome::operator+=(const AssessmentOutcome& other) {
    passed += other.passed;
    failed += other.failed;
    notAssessed += other.notAssessed;
    unassigned += other.unassigned;
    return *this;
}

AssessmentOutcome AssessTests(RecordLibrary& library, std::span<const TestKey> tests,
                              const AssessProgress& progress) {
    std::vector<std::int64_t> ids;
    ids.reserve(tests.size());
    for (const TestKey& test : tests) {
        ids.push_back(test.recordId);
    }
    // The edit commits only if the assessment returns; a throw, whether from the library or from
    // progress, leaves before commit.
    EditTransaction edit(library);
    const AssessmentOutcome outcome = AssessWithinEdit(library, ids, progress);
    edit.commit();
    return outcome;
}

AssessmentOutcome AssessWithinEdit(RecordLibrary& library, std::span<const std::int64_t> recordIds,
                                   const AssessProgress& progress) {
    // A new Assessor each time, so rules and kept-rule ids are read afresh.
    return Assessor(library).assess(recordIds, progress);
}

void ForgetVerdicts(RecordLibrary& library, std::span<const std::int64_t> recordIds) {
    // Deletes checks, then verdicts, of these tests, in pieces of the dialect's values per
    // statement.
    Assessor(library).forget(recordIds);
}

} // namespace varne::library
