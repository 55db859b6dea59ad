/*
 * Looks up one test by its fingerprint, reads it in full and turns it into what the detail pane
 * shows, the downloads' strings made QStrings. It gives nothing when the fingerprint has no key,
 * or when the test went between the lookup and the read.
 */
#include "records/RecordDetails.h"

#include "library/EditRefused.h"
#include "library/TestDetail.h"
#include "library/TestKey.h"

#include <array>

namespace varne::records {

std::optional<RecordDetails> ReadRecordDetails(library::RecordLibrary& library,
                                               const QString& fingerprint) {
    // TestKeysOf takes a range of fingerprints; this one-element array asks for this test alone,
    // and only the first key found is read.
    const std::array fingerprints{fingerprint.toStdString()};
    const auto keys = library::TestKeysOf(library, fingerprints);
    if (keys.empty()) {
        return std::nullopt;
    }
    library::TestDetail detail;
    try {
        detail = library::ReadTestDetail(library, keys.front());
    } catch (const library::EditRefused&) { // gone since it was looked up
        return std::nullopt;
    }
    // The downloads start empty and are filled below, in the order the detail lists them.
    RecordDetails details{std::move(detail.test), {}, std::move(detail.assignments)};
    for (const library::HoldingDownload& d : detail.downloads) {
        details.downloads.push_back({QString::fromStdString(d.time), QString::fromStdString(d.port),
                                     d.slot, QString::fromStdString(d.rawPath)});
    }
    return details;
}

} // namespace varne::records
