#pragma once

#include "assessment/Verdict.h"

#include <QDate>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varne::library {

class LibraryStatement;
class RecordLibrary;

enum class DueState { NeverTested, Overdue, Due };

// "never tested", "overdue", "due".
std::string_view DueStateText(DueState state);

// An asset's latest test with a real date, as it is: its date and its stored verdict on the
// asset (the newest of tests of one time when several share it).
struct LatestTest {
    QDate date;
    assessment::Verdict verdict = assessment::Verdict::NotAssessed;
};

// "2026-06-12 (fail)", "2026-06-12 (not assessed)"; "-" for none.
std::string LatestTestText(const std::optional<LatestTest>& latest);

// An asset with a test interval that wants testing.
struct DueAsset {
    DueState state = DueState::Due;
    std::optional<QDate> due; // none when never tested
    std::string path;
    std::optional<LatestTest> latestTest; // its latest test, whatever its verdict
    std::optional<QDate> countsFrom;      // the date of its latest test that counts
    std::int64_t assetId = 0;
};

// The assets with a test interval that are due on `today` or within `withinDays` after it:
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
