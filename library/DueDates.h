#pragma once

#include "assessment/Verdict.h"
#include "library/FailedAssets.h"

#include <QDate>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varne::library {

class LibraryStatement;
class RecordLibrary;

struct AssetOverview;

// What an asset that wants attention wants, the most pressing first: its latest test of some
// kind failed (FailedAssets), it was never tested, it is overdue, it is due soon.
enum class DueState { Failed, NeverTested, Overdue, Due };

// "failed", "never tested", "overdue", "due".
std::string_view DueStateText(DueState state);

// "failed", "never-tested", "overdue", "due": the spelling of varne due --state.
std::string_view DueStateOptionText(DueState state);

// Either spelling, exactly; none for anything else.
std::optional<DueState> ParseDueState(std::string_view text);

// Every state, the most pressing first.
inline constexpr DueState kDueStates[] = {DueState::Failed, DueState::NeverTested,
                                          DueState::Overdue, DueState::Due};

// The state of an asset as ListAssets gives it on `today`: failed when it (or a function rolled
// up into it) failed; else never tested, overdue, or due within `withinDays`, as DueAssets tells
// them; none when it wants nothing (no interval, or due later).
std::optional<DueState> StateOf(const AssetOverview& asset, const QDate& today, int withinDays);

// An asset's latest test with a real date, as it is: its date and its stored verdict on the
// asset (the newest of tests of one time when several share it).
struct LatestTest {
    QDate date;
    assessment::Verdict verdict = assessment::Verdict::NotAssessed;
};

// The date as YYYY-MM-DD, as QDate::toString(Qt::ISODate) writes it: a list of thousands of
// assets writes several dates a line, where Qt's own formatting cost more than the rest.
std::string IsoDateText(const QDate& date);

// "2026-06-12 (fail)", "2026-06-12 (not assessed)"; "-" for none.
std::string LatestTestText(const std::optional<LatestTest>& latest);

// An asset that wants attention: one that failed, or one with a test interval that wants
// testing.
struct DueAsset {
    DueState state = DueState::Due;
    std::optional<QDate> due; // none when never tested or without an interval
    std::string path;
    std::optional<LatestTest> latestTest; // its latest test, whatever its verdict
    // The date its state counts from: of a failed asset the date of its failed test (the
    // earliest where several kinds failed), else of its latest test that counts for its due
    // date.
    std::optional<QDate> countsFrom;
    std::int64_t assetId = 0;
    std::optional<FailedKinds> failed; // why it failed
};

// The assets that failed (FailedAssets, a relay's functions rolled up into it), whatever their
// due date and interval, the earliest failure first; then the assets with a test interval that
// are due on `today` or within `withinDays` after it:
// first those never tested (no assigned test with a real date), then the overdue (due before
// today, the most overdue first), then those due from today to today + withinDays (the
// soonest first); the same due date by path. An asset is due its interval after the date of
// its latest assigned test whose verdict is not fail (DueDateAfter): a relay that failed its
// last test stays due, and one whose every test failed counts as never tested. A relay's
// functions are rolled up into it (RollUpDue): it is due when any of them is, and they are not
// listed on their own.
std::vector<DueAsset> DueAssets(RecordLibrary& library, const QDate& today, int withinDays);

// The column of the date and time of an asset `a`'s latest test that counts for its due date
// (dated, and not failed on the asset), as a scalar subquery.
QString LatestCountedTestSql();

// The columns of an asset `a`'s latest dated test whatever its verdict: its date and time, then
// its stored verdict on the asset ('pass', 'fail' or 'not assessed'), as two scalar subqueries
// separated by a comma.
QString LatestTestSql();

// `other` in `kept` when it is the later test.
void KeepLater(std::optional<LatestTest>& kept, const std::optional<LatestTest>& other);

// Reads the two columns of LatestTestSql() at `dateColumn` and the one after it.
std::optional<LatestTest> LatestTestOf(const LibraryStatement& query, int dateColumn);

} // namespace varne::library
