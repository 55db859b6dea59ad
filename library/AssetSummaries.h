#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

namespace varne::library {

class RecordLibrary;

// What the asset list, the due list and the window's tree want of each asset's tests, kept in
// two small tables so that they read a row an asset instead of searching every asset's tests:
//   asset_latest_tests: of each asset with tests, how many it has, its latest dated test's time
//     and stored verdict (LatestTestSql) and the time of its latest dated test that did not
//     fail (LatestCountedTestSql);
//   asset_kind_latest_tests: of each asset and each test kind of the rules its tests' counted
//     checks used (case-folded by the engine), the latest test whose checks of that kind passed
//     or failed (dated before undated, then the one added last), its time, and whether one of
//     those checks failed (FailedAssets).
// Both follow only from the assignments, the verdicts that count and their checks with their
// rules: every edit that changes those for an asset names it (RecordLibrary::noteAssetsChanged)
// and its rows are made again before the edit commits. A writer makes the tables for a library
// that lacks them (SchemaIndexes); a reader of such a library works the same out from the tests.

// The index whose presence says the tables are there and made.
inline constexpr const char* kAssetSummariesIndex = "asset_kind_latest_tests_failed_kinds";

// The statements that make the tables from the library's rows, the index last.
QStringList AssetSummariesCreate();

// Whether the library has the tables. Throws LibraryError when it cannot be read.
bool HasAssetSummaries(RecordLibrary& library);

// Inside an edit: the rows of these assets made again from their tests (none for an asset with
// no tests or none that is there). Nothing where the library lacks the tables.
void RefreshAssetSummaries(RecordLibrary& library, std::span<const std::int64_t> assetIds);

// Inside a transaction: every row made again (a copy of a library whose rows came as they were).
void RebuildAssetSummaries(RecordLibrary& library);

// How many rows differ from what the tests give (kept rows that are wrong or missing, and rows
// kept for nothing); 0 where the library lacks the tables.
long long StaleAssetSummaryRows(RecordLibrary& library);

// The columns of an asset `a` that the tables answer, read from them or worked out from its
// tests where the library lacks them: `join` goes after "FROM assets a".
struct AssetTestColumns {
    QString join;
    QString tests;    // how many tests it has
    QString hasTests; // 1 when it has any, else 0
    QString counted;  // as LatestCountedTestSql()
    QString latest;   // as LatestTestSql(): two columns
};
AssetTestColumns AssetTestColumnsOf(RecordLibrary& library);

} // namespace varne::library
