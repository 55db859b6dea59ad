/*
 * Reads a raw report image saved on disk, with the JSON sidecar beside it, into a payload and
 * download identity, then decodes it and adds its tests to the record library. ReadSavedDownload
 * limits the file's size, then takes time, port and handshake from a usable sidecar, or falls back
 * to the file's modification time and handshake value 7, and hashes the payload. DescribeDownload
 * builds the identity from these. ImportSavedDownload first refuses the library's own SQLite
 * files, then reads, decodes and calls addDownload. ImportCountsText turns the AddResult into a
 * line for the user.
 */
#include "library/SavedDownload.h"

#include "base/BoundedFile.h"
#include "base/Sha256.h"
#include "report/files/DownloadSidecar.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestRecordDecoder.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace varne::library {

DownloadInfo DescribeDownload(const std::string& sha256, std::uint64_t byteCount,
                              const QDateTime& time, const std::string& port,
                              std::uint8_t handshake, const std::string& rawPath) {
    DownloadInfo info;
    // The sidecar keeps whole seconds: so does the download's identity.
    info.time = time.addMSecs(-time.time().msec());
    info.port = port;
    info.handshake = handshake;
    info.byteCount = byteCount;
    info.sha256 = sha256;
    info.rawPath = rawPath;
    return info;
}

std::optional<SavedDownload> ReadSavedDownload(const std::filesystem::path& file,
                                               std::optional<std::uint8_t> handshake,
                                               std::string& error) {
    const FileReading image = ReadBoundedFile(file, kImageFileBound, FileDemand::AnyReadable);
    // A file past the image bound is reported as not a report image rather than as unreadable.
    if (image.status == FileReadStatus::TooLarge) {
        error = file.string() + ": not a report image: " + image.reason;
        return std::nullopt;
    }
    if (!image.read()) {
        error = "cannot read " + file.string() + ": " + image.reason;
        return std::nullopt;
    }
    // The bounded read may still admit more than a report reply, so this check refuses anything
    // longer than kLargestReportPayload.
    if (image.bytes.size() > kLargestReportPayload) {
        error = file.string() + ": not a report image: " + std::to_string(image.bytes.size()) +
                " bytes, more than the " + std::to_string(kLargestReportPayload) +
                " of a report reply";
        return std::nullopt;
    }

    SavedDownload saved;
    QDateTime time;
    if (const QFileInfo info(file); info.exists()) {
        time = info.lastModified();
    }
    std::string port;
    // Used only when no readable sidecar gives a value; an explicit `handshake` argument overrides
    // both.
    std::uint8_t recordedHandshake = 7;
    const SidecarReading sidecar = ReadSidecar(file);
    if (sidecar.read()) {
        // A sidecar made by hand may hold no time: the file's then stands in.
        if (sidecar.record.localTime.isValid()) {
            time = sidecar.record.localTime;
        }
        port = sidecar.record.port;
        recordedHandshake = sidecar.record.handshakeValue;
    } else if (sidecar.status == SidecarReading::Status::Ignored) {
        saved.sidecarProblem = sidecar.ignoredMessage();
    }

    saved.payload.assign(image.bytes.begin(), image.bytes.end());
    std::error_code ec;
    // If the path cannot be made absolute, ec is set and the path as given is kept instead.
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    saved.info =
        DescribeDownload(Sha256Hex(saved.payload), saved.payload.size(), time, port,
                         handshake.value_or(recordedHandshake), (ec ? file : absolute).string());
    return saved;
}

namespace {

// Whether `file` is an SQLite library's own file or one SQLite keeps beside it. Reading it is
// never wanted, and closing it again would end every lock this program holds on the library.
bool IsLibraryFile(const LibraryLocation& location, const std::filesystem::path& file) {
    if (location.engine != LibraryLocation::Engine::SQLite) {
        return false;
    }
    // The empty suffix compares the library's main file itself.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::path own = location.file;
        own += suffix;
        std::error_code error;
        // A suffix whose file does not exist yields false with `error` set instead of throwing, so
        // the loop goes on to the next suffix.
        if (std::filesystem::equivalent(file, own, error)) {
            return true;
        }
    }
    return false;
}

} // namespace

ImportOutcome ImportSavedDownload(RecordLibrary& library, const std::filesystem::path& file,
                                  std::optional<std::uint8_t> handshake) {
    ImportOutcome outcome;
    // Checked before any read of the file.
    if (IsLibraryFile(library.location(), file)) {
        outcome.refusal = file.string() + ": the record library itself, not a raw download";
        return outcome;
    }
    const auto saved = ReadSavedDownload(file, handshake, outcome.refusal);
    if (!saved) {
        return outcome;
    }
    outcome.sidecarProblem = saved->sidecarProblem;
    // Decoding uses the handshake finally chosen: the argument, else the sidecar's, else 7.
    const auto decoded = DecodeReportImage(saved->payload, saved->info.handshake);
    if (!decoded) {
        outcome.refusal = file.string() + ": not a complete report image";
        return outcome;
    }
    // Fingerprints are gathered only after addDownload returns, so when it throws LibraryError the
    // outcome holds none.
    outcome.added = library.addDownload(saved->info, decoded->records);
    for (const TestRecord& record : decoded->records) {
        outcome.fingerprints.push_back(RecordFingerprint(record.identityBytes));
    }
    return outcome;
}

std::string ImportCountsText(const AddResult& added) {
    return std::to_string(added.tests) + " tests, " + std::to_string(added.newTests) + " new" +
           (added.alreadyAdded ? " (this download is already in the library)" : "");
}

} // namespace varne::library
