#pragma once

#include "library/SqlDialect.h"

#include <QString>
#include <QStringList>

namespace varne::library {

class RecordLibrary;

// How many downloads held each test, kept beside the test (records.download_count) so that the
// list of tests sorted by it is read along an index instead of counting every test's downloads.
// The library keeps it itself: triggers on download_records follow every download slot added,
// removed or changed, whichever program (or earlier version of this one) writes them. A writer
// adds the column, its count of the tests already there, the triggers and the indexes to a
// library that lacks them (SchemaIndexes).

// The indexes of the sort by downloads, either way, with the test order after the count. The
// first is made last of all: its presence says the counts are kept.
inline constexpr const char* kDownloadOrderIndex = "records_by_download_order";
inline constexpr const char* kDownloadOrderDescIndex = "records_by_download_order_desc";

// The column of records that keeps the count.
inline constexpr const char* kDownloadCountColumn = "download_count";

// The statements that make the triggers, count the tests' downloads and make the first index;
// the column is there before they run. On SQLite with the search index (`fullTextSearch`),
// its trigger on a change of a test follows only the texts it indexes, not the count.
QStringList DownloadCountsCreate(const SqlDialect& dialect, bool fullTextSearch);

// The number of downloads that held the test of `records r`, counted from download_records.
QString CountedDownloadsSql();

// Whether the library keeps the counts. Throws LibraryError when it cannot be read.
bool KeepsDownloadCounts(RecordLibrary& library);

// How many tests keep a count other than that of the downloads that held them; 0 where the
// library has no column for it. Throws LibraryError when it cannot be read.
long long MiscountedTests(RecordLibrary& library);

// Inside a transaction: every test's count made again from its downloads where it differs.
// Nothing where the library has no column for it. Throws LibraryError on failure.
void RecountDownloads(RecordLibrary& library);

} // namespace varne::library
