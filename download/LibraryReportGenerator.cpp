/*
 * Runs the archiving report step, and only when its last result is Written does it turn the report
 * image's bytes into tests and add them, with a description of the download, to the record library
 * opened for writing. A library location that cannot be resolved, or a LibraryError, becomes a
 * warning: the written report stands, and the place of the raw archive, if any, is named. The
 * added callback, when set, gets the add result.
 */
#include "download/LibraryReportGenerator.h"

#include "base/MessageSink.h"
#include "download/ArchivingReportGenerator.h"
#include "library/LibraryError.h"
#include "library/SavedDownload.h"
#include "link/SharedState.h"

namespace varne::library {

void LibraryReportGenerator::WriteReport() {
    s_.report.WriteReport();
    if (s_.report.lastResult() != WriteReportResult::Written) {
        return; // a download that failed adds nothing
    }
    const auto payload = s_.shared.reportImage.bytes();
    const RawImageRecord& download = s_.report.lastDownload();
    const auto& archived = s_.report.lastArchivedImage();
    // kept is appended to both warnings so the user learns where the raw download can be imported
    // from; it is empty when nothing was archived.
    const std::string kept = archived ? " The raw download is kept in " + archived->string() +
                                            "; varne import adds it to the library later."
                                      : std::string();

    std::string error;
    const auto location = s_.location(error);
    if (!location) {
        s_.messages.warning(
            "The report is written, but the record library is not updated: " + error + "." + kept);
        return;
    }
    try {
        const auto tests = TestsOfPayload(payload, download.handshakeValue);
        // When the payload yields no tests, the library is left as it is and no warning is given.
        if (!tests) {
            return;
        }
        RecordLibrary library(*location, RecordLibrary::Access::Write);
        const AddResult result = library.addDownload(
            DescribeDownload(payload, download.localTime, download.port, download.handshakeValue,
                             archived ? archived->string() : std::string()),
            *tests);
        if (s_.added) {
            s_.added(result);
        }
    } catch (const LibraryError& e) {
        s_.messages.warning("The report is written, but the record library is not updated: " +
                            std::string(e.what()) + "." + kept);
    }
}

} // namespace varne::library
