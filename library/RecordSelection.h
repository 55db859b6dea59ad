#pragma once

#include "assessment/ValueRange.h"
#include "assessment/Verdict.h"
#include "export/ExportedRecord.h"
#include "library/TestKey.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// Which records a query wants: the options history and every export share.
struct RecordFilter {
    std::optional<QDate> since; // first day of the test time, inclusive
    std::optional<QDate> until; // last day of the test time, inclusive
    std::string kind;           // a part of the heading, case and blanks folded; empty: any
    bool onlyNew = false;       // the records that the download added last added
    // Blank-separated words that must each occur, case ignored, in the heading (its lines read
    // as one, as history prints it), the date text or the result text; empty: any.
    std::string search;
    // Only the tests of these fingerprints (the rows a user picked); none: any.
    std::optional<std::vector<std::string>> fingerprints;
    std::optional<std::size_t> limit;
    // Only the tests of this asset and of the assets below it (a path, matched as asset paths
    // are); empty: any.
    std::string asset;
    bool unassigned = false; // only the tests that belong to no asset
    // Only these tests (TestKey::recordId); none: any.
    std::optional<std::vector<std::int64_t>> recordIds;
    // Only the tests of this verdict (as stored for the asset each belongs to; a test never
    // assessed, or of no asset, is not assessed); none: any.
    std::optional<assessment::Verdict> verdict;
    // Only the tests with a value of each of these quantities in its range (ValueSelection);
    // none: any.
    std::vector<assessment::ValueRange> values;
};

// A test as the library holds it: the record (without slot and identity bytes), its
// fingerprint and the times of the downloads that held it (UTC, "2026-12-01T07:30:00Z"),
// oldest first.
using LibraryRecord = ExportedRecord;

enum class RecordDetail {
    Line,    // the fingerprint, texts, asset and verdict alone: what a line of history shows
    Summary, // codes, names, test time, texts, asset and verdict
    Listing, // and downloads and notes: what a row of a CSV export holds
    Full,    // and quantities, curve points, downloads, notes and the assessment's checks
    Report,  // Full but for quantities and downloads: what a PDF report shows of a test
};

// The records the filter selects, the newest test first, the undated after the dated (the most
// recently added first among them). Throws LibraryError when the library cannot be read.
std::vector<LibraryRecord> SelectRecords(RecordLibrary& library, const RecordFilter& filter,
                                         RecordDetail detail);

// The tests the filter selects, in the same order, as the library's changes of assets and
// notes take them.
std::vector<TestKey> SelectTestKeys(RecordLibrary& library, const RecordFilter& filter);

// The text that --kind compares, of a heading and of what is looked for: case folded, each
// line break and run of blanks one blank, none at either end. A heading so folded reads as
// varne history prints it, so any part of that line finds the test.
std::string FoldHeading(const std::string& text);

// The words of a search text: split at blanks, each case-folded.
std::vector<std::string> SearchWords(const std::string& search);

// The conditions of a filter over `records r` as SQL (" WHERE ..." or empty) with its bound
// values in order, for queries of their own over the same selection (counts, pages).
struct FilterSql {
    QString where;
    QVariantList values;
};
FilterSql FilterConditions(RecordLibrary& library, const RecordFilter& filter);

// The order of a selection: the newest test first, the undated after the dated (the most
// recently added first among them). An index of the library follows it. With a date bound the
// tests selected all have a date, and the order says so (the index then gives it at once).
QString TestOrderSql(const RecordFilter& filter);

} // namespace varne::library
