#pragma once

#include "report/image/RecordTexts.h"
#include "report/image/ReportImage.h"
#include "report/model/TestRecord.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varne {

// A report image read once: its tests as typed records, one per present directory entry in
// directory order, and the report's own texts of the same tests (record k of both is the same
// test). Every output of a download (text, Word, PDF, library) takes its part of this one result.
struct DecodedReport {
    std::vector<TestRecord> records;
    RecordTexts texts;
};

// Reads a complete report image. Names, quantities, curve and texts come from the same formatting
// that writes the text and Word reports, so they always agree with them. Throws
// std::out_of_range when the image is too short for its layout (check ReportImage::isComplete()
// first).
DecodedReport DecodeReport(const ReportImage& image, std::uint8_t handshakeValue);

// The same for a payload as it was received; nothing when it is too short to hold the layout.
std::optional<DecodedReport> DecodeReportImage(std::span<const std::uint8_t> payload,
                                               std::uint8_t handshakeValue);

// Only the typed records of DecodeReport.
std::vector<TestRecord> DecodeTestRecords(const ReportImage& image, std::uint8_t handshakeValue);

// The tester's local time of a directory entry, or nothing when its bytes make no real date and
// time of day (month 18, day 0, 31 April, 29 February of a common year, hour 24, a year byte
// above 99 that the date text cannot show as a year ...).
std::optional<TestTime> testTimeOf(const DirectoryEntry& entry);

} // namespace varne
