/*
 * Converts a bookmark label to UTF-8 only when it is not valid already.
 */
#include "report/word/WordText.h"

#include "base/Utf8.h"
#include "report/image/ReportText.h"

namespace varne {

std::string WordTextFromLabel(std::string_view label) {
    return IsValidUtf8(label) ? std::string(label) : Utf8FromReportText(label);
}

} // namespace varne
