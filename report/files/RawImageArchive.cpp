/*
 * Stores a downloaded payload as a .bin file named by its local time, followed by a sidecar, and
 * turns a time with its UTC offset into report text. store tries names in order and skips any
 * whose sidecar or image already exists. It writes the image before the sidecar, so a failed
 * sidecar leaves the image behind without one. Failures come back as nothing, with a message in
 * `error`.
 */
#include "report/files/RawImageArchive.h"

#include "report/files/OutputFile.h"

#include <system_error>

namespace varne {

namespace fs = std::filesystem;

namespace {

// Downloads kept within the same second take the suffixes _2, _3 ...; this many are tried.
constexpr int kMostDownloadsInOneSecond = 10000;

// Views the payload bytes as chars for writeNewFile without copying them.
std::span<const char> charsOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::string downloadTimeText(const QDateTime& localTime) {
    if (!localTime.isValid()) {
        return "unknown";
    }
    std::string text = localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    const int offset = localTime.offsetFromUtc();
    text += " UTC";
    if (offset != 0) {
        // The absolute offset is split into hours and minutes, and the sign is put in front: an
        // offset of -12600 s gives 210 minutes and "-03:30".
        const int minutes = (offset < 0 ? -offset : offset) / 60;
        const QString zone = QStringLiteral("%1%2:%3")
                                 .arg(QLatin1Char(offset < 0 ? '-' : '+'))
                                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        text += zone.toStdString();
    }
    return text;
}

std::optional<fs::path> RawImageArchive::store(std::span<const std::uint8_t> payload,
                                               const RawImageRecord& record, std::string& error) {
    std::error_code ec;
    fs::create_directories(directory_, ec);
    if (ec) {
        error = "cannot create " + directory_.string() + ": " + ec.message();
        return std::nullopt;
    }
    const std::string stamp = record.localTime.toString("yyyyMMdd_HHmmss").toStdString();
    // The stamp stays fixed and only the suffix changes, so the second try is <stamp>_2.bin.
    for (int n = 1; n <= kMostDownloadsInOneSecond; ++n) {
        const std::string suffix = n == 1 ? "" : "_" + std::to_string(n);
        const fs::path imagePath = directory_ / (stamp + suffix + ".bin");
        // A name whose sidecar lies there already belongs to another download.
        std::error_code searchError;
        const bool sidecarTaken = fs::exists(SidecarPath(imagePath), searchError);
        if (searchError) {
            error = "cannot search " + directory_.string() + ": " + searchError.message();
            return std::nullopt;
        }
        if (sidecarTaken) {
            continue;
        }
        // Taken means another file already holds this name, so the next suffix is tried.
        switch (writeNewFile(imagePath, charsOf(payload), error)) {
        case NewFileResult::Taken:
            continue;
        case NewFileResult::Failed:
            return std::nullopt;
        case NewFileResult::Written:
            break;
        }
        const std::string sidecar = SidecarText(record, payload);
        if (writeNewFile(SidecarPath(imagePath), sidecar, error) != NewFileResult::Written) {
            // A Taken sidecar may leave `error` empty, so a message is made here; text already in
            // `error` is kept.
            if (error.empty()) {
                error = "cannot write " + SidecarPath(imagePath).string() +
                        ": another program put a file of that name there";
            }
            return std::nullopt; // the image itself is kept
        }
        return imagePath;
    }
    error = "cannot keep a download in " + directory_.string() + ": " +
            std::to_string(kMostDownloadsInOneSecond) + " downloads of this second are there";
    return std::nullopt;
}

} // namespace varne
