/*
 * Turns each finished download into its outputs: WriteReport archives the payload, decodes it
 * once, writes the chosen report, and then hands the decoded records to addToLibrary, which may in
 * turn call assignToAsset on the library it opened. Failures after the report is written only
 * produce warnings through the message sink. The record kept in download_ carries the hash, time,
 * port and handshake from the archive step to the library step.
 */
#include "download/DownloadOutputs.h"

#include "base/LoginName.h"
#include "base/MessageSink.h"
#include "base/Sha256.h"
#include "library/EditRefused.h"
#include "library/LibraryError.h"
#include "library/SavedDownload.h"
#include "link/SharedState.h"
#include "report/model/RecordFingerprint.h"

#include <QDateTime>

namespace varne {

void DownloadOutputs::WriteReport() {
    const auto payload = s_.shared.reportImage.bytes();
    const auto handshake = static_cast<std::uint8_t>(s_.shared.handshakeValue);

    RawImageRecord record;
    record.handshakeValue = handshake;
    record.port = s_.portName ? s_.portName() : std::string();
    record.localTime = QDateTime::currentDateTime();
    // The payload's SHA-256 is stored in the sidecar and later passed to DescribeDownload to
    // describe this download in the library.
    record.sha256 = Sha256Hex(payload);
    download_ = record;
    std::string error;
    archived_ = RawImageArchive(s_.archiveDirectory).store(payload, record, error);
    if (!archived_) {
        s_.messages.warning("the downloaded image could not be archived: " + error);
    }

    ReportJob job;
    job.image = payload;
    job.handshakeValue = handshake;
    job.output = s_.output ? s_.output() : ReportOutput::Text;
    job.textReportPath = s_.textReportPath;
    job.textReportInOwnFolder = true;
    job.templatePath = s_.templatePath;
    job.labels = &s_.labels;
    // Word without a writer, or PDF without one, falls back to a text report.
    job.wordWriter = job.output == ReportOutput::Word ? s_.wordWriter : nullptr;
    if (job.output == ReportOutput::Word && job.wordWriter == nullptr) {
        job.output = ReportOutput::Text;
    }
    if (job.output == ReportOutput::Pdf) {
        job.pdfWriter = s_.pdfWriter;
        job.facts = DownloadFacts(downloadTimeText(record.localTime), record.port, handshake);
        if (job.pdfWriter == nullptr) {
            job.output = ReportOutput::Text;
        }
    }
    const std::optional<DecodedReport> decoded = DecodeReportImage(payload, handshake);
    lastResult_ = varne::WriteReport(job, decoded, texts_, s_.messages);
    // The count goes up on every call, whatever the result, so it counts attempts rather than
    // written reports.
    ++reportCount_;
    // The library step runs only after a written report and only when a library location is
    // configured.
    if (lastResult_ == WriteReportResult::Written && s_.libraryLocation) {
        addToLibrary(*decoded); // a download that failed adds nothing
    }
}

void DownloadOutputs::addToLibrary(const DecodedReport& decoded) {
    // When the archive succeeded, every "not updated" warning ends by pointing to the archived
    // file and to varne import.
    const std::string kept = archived_ ? " The raw download is kept in " + archived_->string() +
                                             "; varne import adds it to the library later."
                                       : std::string();
    const auto notUpdated = [this, &kept](const std::string& reason) {
        s_.messages.warning(
            "The report is written, but the record library is not updated: " + reason + "." + kept);
    };

    std::string error;
    // Asked at every download, so a changed location is used; a malformed one gives nothing, and
    // its reason goes into the warning.
    const auto location = s_.libraryLocation(error);
    if (!location) {
        notUpdated(error);
        return;
    }
    try {
        // Opened for writing. A LibraryError from opening or from adding becomes the "not updated"
        // warning.
        library::RecordLibrary library(*location, library::RecordLibrary::Access::Write);
        const library::AddResult result = library.addDownload(
            library::DescribeDownload(download_.sha256, s_.shared.reportImage.bytes().size(),
                                      download_.localTime, download_.port, download_.handshakeValue,
                                      archived_ ? archived_->string() : std::string()),
            decoded.records);
        if (s_.libraryAdded) {
            s_.libraryAdded(result);
        }
        // Assignment uses the library that is already open, and catches its own errors, so a
        // failed assignment never reports the library as not updated.
        if (s_.asset) {
            assignToAsset(library, decoded);
        }
    } catch (const library::LibraryError& e) {
        notUpdated(e.what());
    }
}

void DownloadOutputs::assignToAsset(library::RecordLibrary& library, const DecodedReport& decoded) {
    try {
        std::string error;
        // A malformed asset path is raised as EditRefused with the parser's reason, before any
        // test is looked up.
        const auto path = library::AssetPath::parse(*s_.asset, error);
        if (!path) {
            throw library::EditRefused(error);
        }
        std::vector<std::string> fingerprints;
        // Each record's fingerprint comes from its identity bytes and is used to find its test key
        // in the library.
        for (const TestRecord& record : decoded.records) {
            fingerprints.push_back(RecordFingerprint(record.identityBytes));
        }
        const auto outcome = library::AssignTests(
            library, *path, library::TestKeysOf(library, fingerprints), false, LoginName());
        if (s_.assetAssigned) {
            s_.assetAssigned(outcome);
        }
    } catch (const std::runtime_error& e) { // the asset went away, or the library failed
        // The warning names the asset and the reason, and points to varne assign for doing it
        // later.
        s_.messages.warning("The download is in the record library, but its tests are not "
                            "assigned to " +
                            *s_.asset + ": " + e.what() + ". varne assign assigns them later.");
    }
}

} // namespace varne
