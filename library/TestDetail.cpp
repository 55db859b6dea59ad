/*
 * Gathers what is shown of one test: its full record, read through the usual record selection
 * narrowed to its id, then each download that carried it, oldest first, and its history of
 * assignments. A test missing from the library is refused with an EditRefused that names its
 * fingerprint.
 */
#include "library/TestDetail.h"

#include "library/EditRefused.h"
#include "library/LibraryStatement.h"

namespace varne::library {

TestDetail ReadTestDetail(RecordLibrary& library, const TestKey& key) {
    RecordFilter only;
    only.recordIds = std::vector<std::int64_t>{key.recordId};
    auto records = SelectRecords(library, only, RecordDetail::Full);
    if (records.empty()) {
        throw EditRefused("the test " + key.fingerprint + " is not in the library");
    }
    TestDetail detail;
    detail.test = std::move(records.front());
    // Downloads made at the same time are ordered by their id, then by the slot within each, so
    // the list keeps one order.
    LibraryStatement q(library,
                       QStringLiteral("SELECT d.local_time, d.port, d.raw_path, dr.slot "
                                      "FROM download_records dr JOIN downloads d "
                                      "ON d.id = dr.download_id WHERE dr.record_id = ? "
                                      "ORDER BY d.downloaded_at, d.id, dr.slot"),
                       {static_cast<qlonglong>(key.recordId)});
    while (q.next()) {
        detail.downloads.push_back({q.value(0).toString().toStdString(),
                                    q.value(1).toString().toStdString(),
                                    q.value(2).toString().toStdString(), q.value(3).toInt()});
    }
    // This is read only after the test was found.
    detail.assignments = AssignmentHistory(library, key);
    return detail;
}

} // namespace varne::library
