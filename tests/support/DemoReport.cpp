/*
 * Builds the demo payload, which is the demo report image followed by its check byte, and the text
 * report expected from it, by passing that payload through the same record collection and text
 * composition the program uses.
 */
#include "support/DemoReport.h"

#include "link/CheckByte.h"
#include "report/image/RecordTexts.h"
#include "report/image/ReportImage.h"
#include "report/text/TextReport.h"
#include "sim/DemoImage.h"

namespace varne::test {

std::vector<std::uint8_t> demoPayload() {
    std::vector<std::uint8_t> payload = demoReportImage();
    // The check byte is computed over the image alone and then appended, so it becomes the
    // payload's last byte.
    payload.push_back(checkByte(payload));
    return payload;
}

QByteArray expectedDemoTextReport() {
    const auto payload = demoPayload();
    RecordTexts texts;
    collectRecordTexts(ReportImage(payload), 7, texts);
    const std::string report = composeTextReport(texts);
    return QByteArray(report.data(), static_cast<qsizetype>(report.size()));
}

} // namespace varne::test
