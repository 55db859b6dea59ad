/*
 * Turns a report image, read once, into the one output the job asks for. It clears the caller's
 * text count, stops on an incomplete image, copies the decoded texts into the caller's texts, and
 * stops again when there is no test. It then dispatches to the Word, text or PDF writer, or writes
 * nothing for library-only output. Each path tells the user through the message sink and returns a
 * result code. A missing Word writer, label table or PDF writer throws instead.
 */
#include "report/text/ReportDriver.h"

#include "base/MessageSink.h"
#include "report/files/OutputFile.h"
#include "report/image/ReportImage.h"
#include "report/text/PdfReportWriter.h"
#include "report/text/TextReport.h"
#include "report/text/WordReportWriter.h"

#include <stdexcept>

namespace varne {

namespace {

WriteReportResult fillWordReport(const ReportJob& job, const RecordTexts& texts,
                                 MessageSink& messages) {
    if (job.wordWriter == nullptr || job.labels == nullptr) {
        throw std::invalid_argument("a Word report needs a Word writer and a label table");
    }
    WordReportWriter& word = *job.wordWriter;
    const LabelTable& labels = *job.labels;
    word.SetTemplatePath(job.templatePath);
    // The fills and ShowDocument still run after a failed open, which keeps the call order the
    // writer interface promises.
    const bool opened = word.OpenDocument() != 0;
    // The writer has reported a failed open itself; the fills then do nothing.
    std::size_t filled = 0;
    for (std::size_t k = 0; k < texts.m_nRecordCount; ++k) {
        // Labels are taken three per record in the order heading, date, result: record 2 uses
        // labels 6, 7 and 8. The table is indexed up to three times the record count minus one.
        filled += word.FillLabel(labels[3 * k], texts.m_strHeading[k]) ? 1 : 0;
        filled += word.FillLabel(labels[3 * k + 1], texts.m_strDate[k]) ? 1 : 0;
        filled += word.FillLabel(labels[3 * k + 2], texts.m_strResult[k]) ? 1 : 0;
    }
    // The writer reports a failed save itself, and a saved report with "Save Success!!!".
    const bool saved = word.ShowDocument();
    // A failed open or save is reported by the writer, so only the result code is set here.
    if (!opened || !saved) {
        return WriteReportResult::CannotWrite;
    }
    // Reached only when the document was opened and saved but not one bookmark took a text.
    if (filled == 0) {
        messages.error(kWordReportWithoutResults);
        return WriteReportResult::WordWithoutResults;
    }
    return WriteReportResult::Written;
}

WriteReportResult writePdf(const ReportJob& job, const std::vector<TestRecord>& records) {
    if (job.pdfWriter == nullptr) {
        throw std::invalid_argument("a PDF report needs a PDF writer");
    }
    // The PDF writer reads the typed records and the header facts, not the report texts.
    return job.pdfWriter->WritePdfReport(records, job.facts) ? WriteReportResult::Written
                                                             : WriteReportResult::CannotWrite;
}

WriteReportResult writeText(const ReportJob& job, const RecordTexts& texts, MessageSink& messages) {
    std::string error;
    if (job.textReportInOwnFolder) {
        // A folder that cannot be made is told by the write, with the report's name.
        std::string ignored;
        MakeOwnOutputFolder(job.textReportPath.parent_path(), ignored);
    }
    if (!writeTextReport(job.textReportPath, texts, error)) {
        messages.error(error);
        return WriteReportResult::CannotWrite;
    }
    messages.information("Save Success!!!",
                         "Txt report save as " + OutputDisplayName(job.textReportPath));
    return WriteReportResult::Written;
}

} // namespace

WriteReportResult WriteReport(const ReportJob& job, const std::optional<DecodedReport>& decoded,
                              RecordTexts& texts, MessageSink& messages) {
    // Cleared first, so that an incomplete image leaves no count claiming texts from an earlier
    // report.
    texts.m_nRecordCount = 0;
    if (!decoded) {
        messages.error("report image is incomplete: " + std::to_string(job.image.size()) + " of " +
                       std::to_string(ReportImage::kLayoutSize) + " bytes");
        return WriteReportResult::ImageIncomplete;
    }
    // Records 0..count-1 take this report's texts; those of an earlier, longer report stay.
    const RecordTexts& read = decoded->texts;
    for (std::size_t k = 0; k < read.m_nRecordCount; ++k) {
        texts.m_strHeading[k] = read.m_strHeading[k];
        texts.m_strDate[k] = read.m_strDate[k];
        texts.m_strResult[k] = read.m_strResult[k];
    }
    // The count is set only after the copy, and it bounds what readers of `texts` use, even where
    // longer stale entries remain.
    texts.m_nRecordCount = read.m_nRecordCount;
    // An image that decoded but holds no present entry ends here for every output kind,
    // library-only included.
    if (texts.m_nRecordCount == 0) {
        messages.warning("Report is not found in the tester!!!");
        return WriteReportResult::NoRecord;
    }
    switch (job.output) {
    case ReportOutput::Word:
        return fillWordReport(job, texts, messages);
    case ReportOutput::Text:
        return writeText(job, texts, messages);
    case ReportOutput::Pdf:
        return writePdf(job, decoded->records);
    case ReportOutput::LibraryOnly:
        return WriteReportResult::Written;
    }
    // Reached only by a value outside the enumerators.
    return WriteReportResult::CannotWrite;
}

WriteReportResult WriteReport(const ReportJob& job, RecordTexts& texts, MessageSink& messages) {
    // Decodes and writes in one call; a payload too short for the layout gives ImageIncomplete.
    return WriteReport(job, DecodeReportImage(job.image, job.handshakeValue), texts, messages);
}

} // namespace varne
