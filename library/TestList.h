#pragma once

#include "library/RecordSelection.h"

#include <QString>
#include <QStringList>
#include <span>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// What a list of tests is sorted by: one of its columns, then the test order.
enum class TestListColumn { Id, Time, Test, Asset, Notes, Verdict, Result, Downloads };

struct TestListOrder {
    TestListColumn column = TestListColumn::Time;
    bool descending = true;
};

// One test of a list, as a table of tests shows it.
struct TestListRow {
    qlonglong id = 0;
    QString fingerprint;
    // The report's own texts, lines as they are.
    QString dateText;
    QString headingText;
    QString resultText;
    int downloads = 0;              // the downloads that held it
    QString firstDownloadLocalTime; // the local time (ISO 8601) of the earliest of them
    QString asset;                  // the path of the asset it belongs to; empty for none
    int notes = 0;
    QString latestNote; // the text of the newest note; empty for none
    QString verdict;    // "pass", "fail" or "not assessed", as history prints it
};

// Every function here throws LibraryError when the library cannot be read.

// Whether the filter selects every test of the library (with at most a limit on their number).
bool SelectsEveryTest(RecordLibrary& library, const RecordFilter& filter);

// The ids of the tests the filter selects, in `order`, from the `offset`-th on, at most `rows`
// of them. With a limit the filter takes the newest tests first, then lists them in `order`.
std::vector<qlonglong> TestListPage(RecordLibrary& library, const RecordFilter& filter,
                                    const TestListOrder& order, qlonglong offset, qlonglong rows);

// Whether the first pages of the list in this column's order are read at once on a library of
// any size, along indexes of the library: by the time or the ID always; by the test, the
// result, the notes or the downloads (the counts the library keeps of them) when the filter
// selects every test and the library has the indexes of that order.
// The others take as long as sorting the tests selected, or (the asset and the verdict of every
// test) as long as walking the test order to their rarer values.
bool SortsAlongIndexes(RecordLibrary& library, const RecordFilter& filter, TestListColumn column);

// The rows of these tests, in the order of `ids`; a test no longer there has its id alone.
std::vector<TestListRow> TestListRows(RecordLibrary& library, std::span<const qlonglong> ids);

// The fingerprints of every test the filter selects, in `order`.
std::vector<std::string> TestListFingerprints(RecordLibrary& library, const RecordFilter& filter,
                                              const TestListOrder& order);

// How many of the tests whose ids lie in (after, upTo] the filter selects (its limit aside): a
// count taken a slice at a time over a large library.
qlonglong CountSelectedTests(RecordLibrary& library, const RecordFilter& filter, qlonglong after,
                             qlonglong upTo);

} // namespace varne::library
