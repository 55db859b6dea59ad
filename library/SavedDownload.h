#pragma once

#include "library/RecordLibrary.h"
#include "report/model/TestRecord.h"

#include <QDateTime>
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

// A raw image saved by varne get or the dialog (or any file holding a report payload).
struct SavedDownload {
    std::vector<std::uint8_t> payload;
    DownloadInfo info;
};

// Reads `file` and the .json sidecar beside it: the sidecar's time, port and handshake value;
// without a sidecar, the file's modification time and handshake value 7. `handshake`, when
// given, overrides both.
std::optional<SavedDownload> ReadSavedDownload(const std::filesystem::path& file,
                                               std::optional<std::uint8_t> handshake,
                                               std::string& error);

} // namespace varne::library
