#pragma once

#include <QDateTime>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varne {

// What a sidecar records about one raw download.
struct RawImageRecord {
    std::uint8_t handshakeValue = 7;
    std::string port;
    QDateTime localTime;
    std::string sha256; // of the payload, lower-case hex, when the writer has it already
};

// "2026-12-10T14:03:22+01:00": ISO 8601 with the offset from UTC, as the sidecar and the library
// keep the local time of a download.
std::string IsoLocalTime(const QDateTime& localTime);

// The sidecar of a raw image: the .json file of the same name beside it, written with the image
// by the raw archive and read back by render and import.
std::filesystem::path SidecarPath(const std::filesystem::path& imagePath);

// The sidecar's text: a JSON object with the handshake value, the port, the local time with its
// offset from UTC, the payload's byte count and its SHA-256 (the record's, else computed here).
std::string SidecarText(const RawImageRecord& record, std::span<const std::uint8_t> payload);

// What a sidecar's text records, or nothing with `reason` set: not JSON, not an object, a field
// of the wrong type, a time that cannot be, a handshake value outside -128..255 (a negative
// value is the signed reading of the byte). A field it does not hold keeps its default: the
// handshake value 7, no port, no time (an invalid one).
std::optional<RawImageRecord> ParseSidecar(std::string_view text, std::string& reason);

struct SidecarReading {
    enum class Status {
        Absent,  // there is no sidecar: the image stands alone
        Read,    // `record` holds what it says
        Ignored, // there is one, but it cannot be used: `reason` says why
    };
    Status status = Status::Absent;
    RawImageRecord record;
    std::filesystem::path path;
    std::string reason;

    bool read() const { return status == Status::Read; }
    // "<path> is ignored: <reason>; the image is read as without it", for standard error.
    std::string ignoredMessage() const;
};

// Reads the sidecar beside `imagePath`: a regular file of at most kSidecarFileBound bytes (a
// FIFO or a device there is ignored without being opened or waited on).
SidecarReading ReadSidecar(const std::filesystem::path& imagePath);

} // namespace varne
