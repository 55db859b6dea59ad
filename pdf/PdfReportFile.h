#pragma once

#include "pdf/PdfReportDocument.h"
#include "report/files/OutputFile.h"
#include "report/text/PdfReportWriter.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace varne {

class DocumentOpener;
class MessageSink;

struct PdfReportOptions {
    // Where timestamped reports go; empty: Varne_Report/ below the working directory.
    std::filesystem::path outputDirectory;
    // When set, the report is written to exactly this file (replacing it atomically) instead of
    // a timestamped name.
    std::filesystem::path outputFile;
    std::function<std::chrono::system_clock::time_point()> clock = [] {
        return std::chrono::system_clock::now();
    };
    // Puts the saved report in front of the user with the desktop's PDF viewer; none: the
    // report is only saved.
    DocumentOpener* opener = nullptr;
};

// The PDF report as a file: Varne_Report_YYYYMMDD_HHMMSS.pdf (never over an earlier report) or
// the file asked for, written atomically, then opened when an opener is given.
class PdfReportFile : public PdfReportWriter {
public:
    PdfReportFile(MessageSink& messages, PdfReportOptions options);

    bool WritePdfReport(std::span<const TestRecord> records, const ReportFacts& facts) override;
    // The same for a report with more than records and facts (the notes of library tests),
    // written a page at a time as its tests are read; `progress` is told as it goes and may stop
    // it, and then nothing is written.
    bool WritePdfReport(const PdfReportContent& content, const PdfProgress& progress = {});

    // The file the last report went to; empty when none was saved.
    const std::filesystem::path& savedPath() const { return savedPath_; }

private:
    bool save(const OutputWriter& writer, std::string& error);

    MessageSink& messages_;
    PdfReportOptions options_;
    std::filesystem::path savedPath_;
};

} // namespace varne
