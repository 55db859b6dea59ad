#pragma once

#include "report/files/DownloadSidecar.h"

#include <QDateTime>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace varne {

// "2026-12-10 14:03:22 UTC+01:00": the local time of a download with its offset from UTC, as
// reports show it; "unknown" for an invalid time.
std::string downloadTimeText(const QDateTime& localTime);

// Keeps every downloaded report payload exactly as the tester sent it, before anything is
// rendered from it: <directory>/YYYYMMDD_HHMMSS.bin with a sidecar of the same name ending
// .json (handshake value, port, local time, byte count, SHA-256). Never overwrites: a second
// download in the same second gets a suffix _2, _3 ...
class RawImageArchive {
public:
    explicit RawImageArchive(std::filesystem::path directory) : directory_(std::move(directory)) {}

    // The path of the stored image, or nothing with `error` set.
    std::optional<std::filesystem::path> store(std::span<const std::uint8_t> payload,
                                               const RawImageRecord& record, std::string& error);

private:
    std::filesystem::path directory_;
};

} // namespace varne
