#include "records/RecordDetails.h"

#include "library/LibraryError.h"
#include "library/RecordLibrary.h"

#include <QSqlError>
#include <QSqlQuery>

namespace varne::records {

std::optional<RecordDetails> ReadRecordDetails(library::RecordLibrary& library,
                                               const QString& fingerprint) {
    library::RecordFilter filter;
    filter.fingerprints = std::vector<std::string>{fingerprint.toStdString()};
    auto found = library::SelectRecords(library, filter, library::RecordDetail::Full);
    if (found.empty()) {
        return std::nullopt;
    }
    RecordDetails details{std::move(found.front()), {}};
    QSqlQuery query(library.database());
    query.setForwardOnly(true);
    const bool ok = query.prepare(QStringLiteral(
                        "SELECT DISTINCT d.id, d.downloaded_at, d.local_time, d.port, d.raw_path "
                        "FROM download_records dr JOIN downloads d ON d.id = dr.download_id "
                        "JOIN records r ON r.id = dr.record_id WHERE r.fingerprint = ? "
                        "ORDER BY d.downloaded_at, d.id")) &&
                    (query.bindValue(0, fingerprint), query.exec());
    if (!ok) {
        throw library::LibraryError("the record library " + library.location().describe() +
                                    " cannot be read: " + query.lastError().text().toStdString());
    }
    while (query.next()) {
        details.downloads.push_back(
            {query.value(2).toString(), query.value(3).toString(), query.value(4).toString()});
    }
    return details;
}

} // namespace varne::records
