/*
 * Derives a report number by hashing one tab-separated line per test with SHA-256.
 * ReportNumberText and ReportNumberStream both build their lines with appendLine, so the text
 * shown and the text hashed match line for line. The stream hashes each line as it comes, reusing
 * one buffer.
 */
#include "export/ReportNumber.h"

#include "base/Sha256.h"
#include "export/ExportText.h"

namespace varne {

namespace {

void appendLine(std::string& text, const ExportedRecord& test) {
    text += test.fingerprint;
    text += '\t';
    text += assessment::VerdictText(test.assessment.verdict);
    for (const assessment::Check& c : test.assessment.checks) {
        // The rule fields are the texts as given, not parsed numbers, so "1.0" and "1" give
        // different report numbers. Only the measured value is reformatted.
        for (const std::string& field :
             {c.quantity, c.unit, c.measured ? ShortestNumber(*c.measured) : std::string("-"),
              c.nominalText, c.toleranceText, c.minText, c.maxText,
              std::string(assessment::VerdictText(c.verdict))}) {
            text += '\t';
            text += field;
        }
    }
    text += '\n';
}

} // namespace

std::string ReportNumberText(std::span<const ExportedRecord> tests) {
    std::string text;
    for (const ExportedRecord& test : tests) {
        appendLine(text, test);
    }
    return text;
}

std::string ReportNumber(std::span<const ExportedRecord> tests) {
    ReportNumberStream number;
    for (const ExportedRecord& test : tests) {
        number.add(test);
    }
    return number.number();
}

void ReportNumberStream::add(const ExportedRecord& test) {
    // The buffer is cleared for each test, so only the current line is hashed.
    line_.clear();
    appendLine(line_, test);
    hash_.add(line_);
}

std::string ReportNumberStream::number() {
    return hash_.hex().substr(0, 12);
}

} // namespace varne
