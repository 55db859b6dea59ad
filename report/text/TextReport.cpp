/*
 * Builds the text report as one string and hands it to the output-file writer. Every piece, the
 * fixed header and separator lines included, passes through appendWithCrLf, so every line feed in
 * the output becomes CR LF.
 */
#include "report/text/TextReport.h"

#include "report/files/OutputFile.h"

#include <algorithm>
#include <string_view>

namespace varne {

namespace {

constexpr std::string_view kHeader =
    "---------------------Varne Series Relay Tester Test Report--------------------\n";
constexpr std::string_view kSeparator =
    "-------------------------------------------------------------------\n";

void appendWithCrLf(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
}

} // namespace

std::string composeTextReport(const RecordTexts& texts) {
    std::string out;
    // A rough 256 bytes per record plus one block for the header; it only reserves space, and
    // longer texts simply grow the string.
    out.reserve(256 * (texts.m_nRecordCount + 1));
    appendWithCrLf(out, kHeader);
    appendWithCrLf(out, kSeparator);
    // Capped by the array size, so a record count larger than the arrays cannot index past them.
    const std::size_t count = std::min(texts.m_nRecordCount, texts.m_strHeading.size());
    for (std::size_t k = 0; k < count; ++k) {
        appendWithCrLf(out, texts.m_strHeading[k]);
        appendWithCrLf(out, "\n");
        appendWithCrLf(out, texts.m_strDate[k]);
        appendWithCrLf(out, "\n");
        appendWithCrLf(out, texts.m_strResult[k]);
        appendWithCrLf(out, "\n");
        appendWithCrLf(out, kSeparator);
    }
    return out;
}

bool writeTextReport(const std::filesystem::path& path, const RecordTexts& texts,
                     std::string& error) {
    const std::string bytes = composeTextReport(texts);
    // The composed bytes go out in one write; on failure `error` already holds the path and
    // reason.
    return writeOutputFile(path, bytes, error);
}

} // namespace varne
