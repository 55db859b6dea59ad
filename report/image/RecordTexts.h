#pragma once

#include "report/image/ReportImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varne {

class ResultValueSink;

// The three texts of every test of the last report, indexed by record number k: the k-th
// present directory entry, counted from 0 in directory order. Each run overwrites records
// 0..m_nRecordCount-1; higher records keep texts of an earlier, longer report but are never
// used again.
struct RecordTexts {
    std::array<std::string, ReportImage::kEntryCount> m_strHeading;
    std::array<std::string, ReportImage::kEntryCount> m_strDate;
    std::array<std::string, ReportImage::kEntryCount> m_strResult;
    std::size_t m_nRecordCount = 0;
};

// Hears of each present entry while its texts are made: what the formatter shows of the entry's
// values, then the texts themselves. The typed records are made this way, in the same pass.
class RecordTextsObserver {
public:
    virtual ~RecordTextsObserver() = default;
    // Entry `index` is about to be formatted; its values go to the sink returned.
    virtual ResultValueSink& beginEntry(std::size_t index, const DirectoryEntry& entry) = 0;
    // The texts of that entry, as the report writes them.
    virtual void endEntry(const std::string& heading, const std::string& date,
                          const std::string& result) = 0;
};

// Formats every present entry of a complete image into `texts`, in directory order, and sets
// the record count; `observer`, when given, hears of every entry too.
void collectRecordTexts(const ReportImage& image, std::uint8_t handshakeValue, RecordTexts& texts,
                        RecordTextsObserver* observer = nullptr);

// "20YY-MM-DD hh:mm:ss" from the binary date bytes of a directory entry.
std::string dateText(const DirectoryEntry& entry);

} // namespace varne
