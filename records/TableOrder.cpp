/*
 * Reorders records to follow a list of fingerprints, using a fingerprint-to-position map and a
 * stable sort.
 */
#include "records/TableOrder.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <unordered_map>

namespace varne::records {

void InTableOrder(std::vector<library::LibraryRecord>& records,
                  const std::vector<std::string>& fingerprints) {
    std::unordered_map<std::string, std::size_t> place;
    place.reserve(fingerprints.size());
    for (std::size_t i = 0; i < fingerprints.size(); ++i) {
        // emplace keeps the first position of a repeated fingerprint.
        place.emplace(fingerprints[i], i);
    }
    const auto placeOf = [&](const library::LibraryRecord& record) {
        const auto found = place.find(record.fingerprint);
        // Unlisted records get the largest size_t, so they sort after all listed ones and, by
        // stability, keep their order.
        return found != place.end() ? found->second : std::numeric_limits<std::size_t>::max();
    };
    std::stable_sort(records.begin(), records.end(),
                     [&](const auto& a, const auto& b) { return placeOf(a) < placeOf(b); });
}

} // namespace varne::records
