/*
 * Turns a file's contents into the bytes served for a report request, and derives faulty variants
 * of such a reply. A file is either a whole reply, used unchanged, or anything else, which gets a
 * check byte appended. reportReplyWithFault treats the payload's last byte as the check byte,
 * strips it, and rebuilds the reply from the remaining image.
 */
#include "sim/ReportReply.h"

#include "link/CheckByte.h"
#include "link/DownloadReplies.h"
#include "report/image/ReportImageBuilder.h"

#include <algorithm>

namespace varne {

namespace {

// The short-image fault keeps at most this many image bytes.
constexpr std::size_t kShortImageSize = 2000;
// The oversize fault pads the image with zeros to at least this many bytes.
constexpr std::size_t kOversizeImageSize = 6000;

// The check byte is computed over the image alone and appended after it.
std::vector<std::uint8_t> withCheckByte(std::span<const std::uint8_t> image) {
    std::vector<std::uint8_t> payload(image.begin(), image.end());
    payload.push_back(checkByte(image));
    return payload;
}

} // namespace

ReportReply reportReplyFromFile(std::span<const std::uint8_t> contents) {
    constexpr std::size_t imageSize = kReportMemoryLength;
    // A file of exactly the reply length is assumed to carry its check byte already.
    if (contents.size() == kReportReplyLength) {
        return {std::vector<std::uint8_t>(contents.begin(), contents.end()), {}};
    }
    ReportReply reply{withCheckByte(contents), {}};
    // Files of any other size are still served. Only a size that matches neither length also gets
    // a note.
    if (contents.size() != imageSize) {
        reply.note = "image file holds " + std::to_string(contents.size()) + " bytes, not " +
                     std::to_string(kReportMemoryLength) + " (an image) or " +
                     std::to_string(kReportReplyLength) +
                     " (a reply): serving them as they are with a check byte appended, " +
                     std::to_string(reply.payload.size()) + " bytes in all";
    }
    return reply;
}

std::vector<std::uint8_t> reportReplyWithFault(std::span<const std::uint8_t> payload,
                                               SimulatorFault fault) {
    // Drops the check byte. An empty payload stays empty, so first(size - 1) cannot underflow.
    const std::span<const std::uint8_t> image =
        payload.empty() ? payload : payload.first(payload.size() - 1);
    switch (fault) {
    case SimulatorFault::ShortImage:
        // A 4000-byte image becomes 2000 bytes plus a fresh check byte, so the check byte still
        // matches the shortened image.
        return withCheckByte(image.first(std::min(image.size(), kShortImageSize)));
    case SimulatorFault::OversizeReply: {
        std::vector<std::uint8_t> padded(image.begin(), image.end());
        // Padding only ever grows the image; an image of 6000 bytes or more is kept whole.
        padded.resize(std::max(padded.size(), kOversizeImageSize), 0);
        return withCheckByte(padded);
    }
    case SimulatorFault::BadChecksum: {
        std::vector<std::uint8_t> wrong = withCheckByte(image);
        // The correct check byte plus one, wrapping 255 to 0, so it never matches.
        wrong.back() = static_cast<std::uint8_t>(wrong.back() + 1);
        return wrong;
    }
    default:
        // Every other fault serves the payload exactly as given, check byte included.
        return {payload.begin(), payload.end()};
    }
}

} // namespace varne
