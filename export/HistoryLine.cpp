/*
 * Builds the one-line summaries that `varne history` prints. A record's date, heading and result
 * are each put on one line by JoinReportLines, and a library test adds its short ID and verdict
 * before that line and its asset path after it. The record's parts and the asset path pass through
 * ValidUtf8.
 */
#include "export/HistoryLine.h"

#include "base/Utf8.h"
#include "export/ExportText.h"
#include "report/model/RecordFingerprint.h"

namespace varne {

std::string HistoryLine(const TestRecord& record) {
    std::string line = JoinReportLines(record.date, " ");
    line += " | ";
    line += JoinReportLines(record.heading, " ");
    const std::string result = JoinReportLines(record.result, " / ");
    // A test without a result gets no trailing separator.
    if (!result.empty()) {
        line += " | ";
        line += result;
    }
    return ValidUtf8(line);
}

std::string HistoryLine(const ExportedRecord& test) {
    std::string line = ShortTestId(test.fingerprint) + " | " +
                       std::string(assessment::VerdictText(test.assessment.verdict)) + " | " +
                       HistoryLine(test.record);
    if (test.asset) {
        line += " | " + ValidUtf8(*test.asset);
    }
    return line;
}

} // namespace varne
