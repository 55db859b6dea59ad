/*
 * Builds the label and value lines of a report header for three sources: a download, a saved image
 * without its download, and records exported from the library.
 */
#include "report/model/ReportFacts.h"

namespace varne {

ReportFacts DownloadFacts(const std::string& time, const std::string& port,
                          std::uint8_t handshakeValue) {
    // An empty port shows as "unknown". The handshake byte prints as a decimal number, so 7 gives
    // "7" and not a control character.
    return {{"Downloaded", time},
            {"Port", port.empty() ? "unknown" : port},
            {"Handshake value", std::to_string(handshakeValue)}};
}

ReportFacts SavedImageFacts(const std::string& fileName, std::uint8_t handshakeValue) {
    return {{"Report image", fileName}, {"Handshake value", std::to_string(handshakeValue)}};
}

ReportFacts ExportFacts(const std::string& filters, std::size_t recordCount) {
    return {{"Filters", filters.empty() ? "none (every record)" : filters},
            {"Records", std::to_string(recordCount)}};
}

} // namespace varne
