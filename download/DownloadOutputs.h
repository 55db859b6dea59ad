#pragma once

#include "library/Assignments.h"
#include "library/LibraryLocation.h"
#include "library/RecordLibrary.h"
#include "link/ReportGenerator.h"
#include "report/files/RawImageArchive.h"
#include "report/image/RecordTexts.h"
#include "report/text/ReportDriver.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace varne {

class MessageSink;
struct SharedState;

// Everything a finished download becomes, the same for every program that downloads. In this
// order: the raw payload goes into the archive (so the download is never lost, whatever happens
// to the report); the image is read once; the chosen report is written from it; and a download
// whose report was written is added to the record library (and its tests of no asset to the
// asset asked for). When the library cannot be written, the report stands and the user is told
// (the raw archive keeps the download for varne import).
class DownloadOutputs : public ReportGenerator {
public:
    struct Setup {
        const SharedState& shared;
        std::filesystem::path archiveDirectory; // Varne_Report/raw
        std::filesystem::path textReportPath;
        std::filesystem::path templatePath;
        const LabelTable& labels;
        std::function<ReportOutput()> output;   // asked at each report (the radio buttons)
        std::function<std::string()> portName;  // recorded in the sidecar and the library
        WordReportWriter* wordWriter = nullptr; // none: a Word report is written as text
        PdfReportWriter* pdfWriter = nullptr;   // none: a PDF report is written as text
        MessageSink& messages;
        // Where the library is (asked at each download; nothing, with the reason, when the
        // location given is malformed). Empty: downloads are not added to a library.
        std::function<std::optional<library::LibraryLocation>(std::string& error)> libraryLocation;
        std::function<void(const library::AddResult&)> libraryAdded; // may be empty
        // The asset that the download's tests of no asset yet are assigned to, once it is
        // added; none: the tests stay as they are.
        std::optional<std::string> asset = {};
        std::function<void(const library::AssignmentOutcome&)> assetAssigned = {}; // may be empty
    };
    explicit DownloadOutputs(Setup setup) : s_(std::move(setup)) {}

    void WriteReport() override;

    // The outcome of the last report, if one was written since start, and how many were.
    std::optional<WriteReportResult> lastResult() const { return lastResult_; }
    std::size_t reportCount() const { return reportCount_; }
    const std::optional<std::filesystem::path>& lastArchivedImage() const { return archived_; }

private:
    void addToLibrary(const DecodedReport& decoded);
    void assignToAsset(library::RecordLibrary& library, const DecodedReport& decoded);

    Setup s_;
    RecordTexts texts_; // the texts of the last report, kept until the next one
    std::optional<WriteReportResult> lastResult_;
    std::size_t reportCount_ = 0;
    std::optional<std::filesystem::path> archived_;
    RawImageRecord download_;
};

} // namespace varne
