#include "library/LibraryContents.h"

#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"

namespace varne::library {

namespace {

// The one value of a statement that returns one row.
QVariant singleValue(RecordLibrary& library, const QString& sql) {
    LibraryStatement query(library, sql);
    if (!query.next()) {
        return {};
    }
    return query.value(0);
}

} // namespace

TestTally TallyTests(RecordLibrary& library) {
    // The tests assigned are counted along an index.
    LibraryStatement query(library, QStringLiteral("SELECT (SELECT COUNT(*) FROM records), "
                                                   "(SELECT COUNT(*) FROM assignments)"));
    TestTally tally;
    if (query.next()) {
        tally.tests = query.value(0).toLongLong();
        tally.assigned = query.value(1).toLongLong();
    }
    return tally;
}

qlonglong CountTests(RecordLibrary& library) {
    return singleValue(library, QStringLiteral("SELECT COUNT(*) FROM records")).toLongLong();
}

qlonglong LastTestId(RecordLibrary& library) {
    return singleValue(library, QStringLiteral("SELECT MAX(id) FROM records")).toLongLong();
}

QStringList KindsPresent(RecordLibrary& library) {
    // From each kind to the next along the kinds' index: as quick for a million tests as for
    // ten.
    LibraryStatement query(
        library,
        QStringLiteral("WITH RECURSIVE k (kind) AS (SELECT MIN(kind) FROM records UNION ALL "
                       "SELECT (SELECT MIN(r.kind) FROM records r WHERE r.kind > k.kind) FROM k "
                       "WHERE k.kind IS NOT NULL) SELECT kind FROM k WHERE kind IS NOT NULL"));
    QStringList kinds;
    while (query.next()) {
        kinds << query.value(0).toString();
    }
    return kinds;
}

qlonglong LatestDownloadId(RecordLibrary& library) {
    return singleValue(library, QStringLiteral("SELECT MAX(id) FROM downloads")).toLongLong();
}

} // namespace varne::library
