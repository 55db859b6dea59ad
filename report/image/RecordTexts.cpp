/*
 * Turns every present directory entry of a report image into heading, date and result texts,
 * packed densely from record 0. Each entry is also reported to an optional observer as it goes.
 */
#include "report/image/RecordTexts.h"

#include "report/image/PrintfFormat.h"
#include "report/image/ResultFormatter.h"

namespace varne {

std::string dateText(const DirectoryEntry& e) {
    // The year byte counts from 2000 and prints as two digits after "20": a year byte of 5 prints
    // as 05.
    return formatPrintf("20%02d-%02d-%02d %02d:%02d:%02d", e.year, e.month, e.day, e.hour, e.minute,
                        e.second);
}

void collectRecordTexts(const ReportImage& image, std::uint8_t handshakeValue, RecordTexts& texts,
                        RecordTextsObserver* observer) {
    texts.m_nRecordCount = 0;
    const CResultFormatter formatter(image, handshakeValue);
    for (std::size_t i = 0; i < ReportImage::kEntryCount; ++i) {
        if (!image.isPresent(i)) {
            continue;
        }
        const DirectoryEntry entry = image.entry(i);
        const std::size_t k = texts.m_nRecordCount;
        // With an observer, the formatter's values go to the sink that beginEntry returns for this
        // entry.
        if (observer != nullptr) {
            formatter.FormatRecord(entry.testType, entry.subType, entry.option, i,
                                   texts.m_strHeading[k], texts.m_strResult[k],
                                   observer->beginEntry(i, entry));
        } else {
            formatter.FormatRecord(entry.testType, entry.subType, entry.option, i,
                                   texts.m_strHeading[k], texts.m_strResult[k]);
        }
        // The date is set before endEntry so that the observer sees all three texts.
        texts.m_strDate[k] = dateText(entry);
        if (observer != nullptr) {
            observer->endEntry(texts.m_strHeading[k], texts.m_strDate[k], texts.m_strResult[k]);
        }
        ++texts.m_nRecordCount;
    }
}

} // namespace varne
