#include "records/TableOrder.h"

#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <unordered_map>

namespace varne::records {

std::vector<std::string> TableOrder(library::RecordLibrary& library,
                                    const library::RecordFilter& filter, const QString& orderSql) {
    library::FilterSql conditions = library::FilterConditions(library, filter);
    if (filter.limit) { // the newest N tests, then in the order asked for, as the table has them
        conditions.where = QStringLiteral(" WHERE r.id IN (SELECT r.id FROM records r") +
                           conditions.where + QStringLiteral(" ORDER BY ") +
                           library::TestOrderSql(filter) +
                           QStringLiteral(" LIMIT %1)").arg(*filter.limit);
    }
    library::LibraryStatement query(library,
                                    QStringLiteral("SELECT r.fingerprint FROM records r") +
                                        conditions.where + QStringLiteral(" ORDER BY ") + orderSql,
                                    conditions.values);
    std::vector<std::string> fingerprints;
    while (query.next()) {
        fingerprints.push_back(query.value(0).toString().toStdString());
    }
    return fingerprints;
}

void InTableOrder(std::vector<library::LibraryRecord>& records,
                  const std::vector<std::string>& fingerprints) {
    std::unordered_map<std::string, std::size_t> place;
    place.reserve(fingerprints.size());
    for (std::size_t i = 0; i < fingerprints.size(); ++i) {
        place.emplace(fingerprints[i], i);
    }
    const auto placeOf = [&](const library::LibraryRecord& record) {
        const auto found = place.find(record.fingerprint);
        return found != place.end() ? found->second : std::numeric_limits<std::size_t>::max();
    };
    std::stable_sort(records.begin(), records.end(),
                     [&](const auto& a, const auto& b) { return placeOf(a) < placeOf(b); });
}

} // namespace varne::records
