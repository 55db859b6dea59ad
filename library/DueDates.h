#pragma once

#include <QDate>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varne::library {

class RecordLibrary;

enum class DueState { NeverTested, Overdue, Due };

// "never tested", "overdue", "due".
std::string_view DueStateText(DueState state);

// An asset with a test interval that wants testing.
struct DueAsset {
    DueState state = DueState::Due;
    std::optional<QDate> due; // none when never tested
    std::string path;
    std::optional<QDate> latestTest; // the date of its latest test that counts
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

} // namespace varne::library
