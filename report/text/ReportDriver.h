#pragma once

#include "base/ConfigFiles.h"
#include "report/image/RecordTexts.h"
#include "report/model/ReportFacts.h"
#include "report/model/TestRecordDecoder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace varne {

class MessageSink;
class PdfReportWriter;
class WordReportWriter;

// The report a download gets. LibraryOnly writes no report file: the download's tests only go
// into the record library (and the raw archive keeps the download).
enum class ReportOutput { Word, Text, Pdf, LibraryOnly };

enum class WriteReportResult {
    Written,            // the text report was written, or the Word document filled (or, for
                        // LibraryOnly, the image holds tests)
    NoRecord,           // the image holds no test
    ImageIncomplete,    // the image is shorter than the layout it must hold
    CannotWrite,        // the text report or the PDF could not be written, or the Word document
                        // not made or not saved
    WordWithoutResults, // the Word document was saved, but not one of its bookmarks was filled
};

// Told after "Save Success!!!" when the Word report was saved without any result in it.
inline constexpr char kWordReportWithoutResults[] =
    "No bookmark of the template matched the label file: the Word report holds no results.";

// Everything one run of the report needs. The Word fields matter only for Word output; the
// text path only for text output; the PDF writer and the facts for its header only for PDF.
struct ReportJob {
    std::span<const std::uint8_t> image; // the report reply's payload as received
    std::uint8_t handshakeValue = 7;
    ReportOutput output = ReportOutput::Word;
    std::filesystem::path textReportPath;
    // Whether textReportPath lies in the program's own folder (Varne_Report/), made when
    // missing; the folder of a path the user named is never made.
    bool textReportInOwnFolder = false;
    std::filesystem::path templatePath;
    const LabelTable* labels = nullptr;
    WordReportWriter* wordWriter = nullptr;
    PdfReportWriter* pdfWriter = nullptr;
    ReportFacts facts;
};

// Writes the chosen report of an image read once (`decoded`, nothing when the image was too
// short for its layout), and keeps the report's texts in `texts`, telling the user through
// `messages` what happened. Word output without a writer or a label table, PDF output without a
// writer, are programming errors (std::invalid_argument).
WriteReportResult WriteReport(const ReportJob& job, const std::optional<DecodedReport>& decoded,
                              RecordTexts& texts, MessageSink& messages);

// The same, reading `job.image` itself.
WriteReportResult WriteReport(const ReportJob& job, RecordTexts& texts, MessageSink& messages);

} // namespace varne
