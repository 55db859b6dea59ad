#include "export/ReportNumber.h"

#include "base/Sha256.h"
#include "export/ExportText.h"

namespace varne {

std::string ReportNumberText(std::span<const ExportedRecord> tests) {
    std::string text;
    for (const ExportedRecord& test : tests) {
        text += test.fingerprint;
        text += '\t';
        text += assessment::VerdictText(test.assessment.verdict);
        for (const assessment::Check& c : test.assessment.checks) {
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
    return text;
}

std::string ReportNumber(std::span<const ExportedRecord> tests) {
    const std::string text = ReportNumberText(tests);
    return Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
        .substr(0, 12);
}

} // namespace varne
