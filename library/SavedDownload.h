#pragma once

#include "library/RecordLibrary.h"
#include "link/DownloadReplies.h"
#include "report/model/TestRecord.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varne::library {

// A download as the library identifies it: its time (whole seconds count), the SHA-256
// (lower-case hex) and size of its payload.
DownloadInfo DescribeDownload(const std::string& sha256, std::uint64_t byteCount,
                              const QDateTime& time, const std::string& port,
                              std::uint8_t handshake, const std::string& rawPath);

// The longest payload a download takes from the tester: the report reply, as the raw archive
// keeps it.
inline constexpr std::size_t kLargestReportPayload = kReportReplyLength;

// A raw image saved by varne get or the dialog (or any file holding a report payload).
struct SavedDownload {
    std::vector<std::uint8_t> payload;
    DownloadInfo info;
    // Why the sidecar beside the file was ignored, for standard error; empty when it was read
    // or there is none.
    std::string sidecarProblem;
};

// Reads `file` and the .json sidecar beside it: the sidecar's time, port and handshake value;
// without a usable sidecar, the file's modification time and handshake value 7. `handshake`,
// when given, overrides both. A file longer than kLargestReportPayload is no download, and
// is refused with `error` set, as is one that cannot be read.
std::optional<SavedDownload> ReadSavedDownload(const std::filesystem::path& file,
                                               std::optional<std::uint8_t> handshake,
                                               std::string& error);

// What importing one file did: the tests it added, or why it adds nothing.
struct ImportOutcome {
    std::optional<AddResult> added;
    // Why the file adds nothing (it cannot be read, or holds no complete report image).
    std::string refusal;
    // Why its sidecar was ignored, for standard error; empty when it was read or there is none.
    std::string sidecarProblem;
    // The fingerprints of the tests the file held, when it was added.
    std::vector<std::string> fingerprints;
};

// Reads `file` as a saved download and adds it to `library`: only a complete report image adds
// anything. A library that cannot be written throws LibraryError, as addDownload does.
ImportOutcome ImportSavedDownload(RecordLibrary& library, const std::filesystem::path& file,
                                  std::optional<std::uint8_t> handshake);

// What an import tells of a file it added: "30 tests, 5 new", with " (this download is already
// in the library)" when it was.
std::string ImportCountsText(const AddResult& added);

} // namespace varne::library
