/*
 * Reads directory entries, measured values and excitation curves out of a borrowed byte span laid
 * out as in ImageLayout. The offset helpers check the entry index and then forward to the layout
 * functions. Every byte is read through byteAt, so an index past 29, or an image too short for the
 * read, throws std::out_of_range instead of reading out of bounds. Floats are assembled
 * little-endian from four bytes.
 */
#include "report/image/ReportImage.h"

#include "report/image/ImageLayout.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace varne {

namespace {

void checkIndex(std::size_t index) {
    if (index >= ReportImage::kEntryCount) {
        throw std::out_of_range("directory entry " + std::to_string(index) + " does not exist");
    }
}
} // namespace

bool ReportImage::hasExtendedCurve(std::uint8_t handshakeValue) {
    // Read as signed, 0x80 to 0xFF are negative and select the six-point layout; only 7 to 127
    // select ten points.
    return static_cast<std::int8_t>(handshakeValue) >= 7;
}

bool ReportImage::isPresent(std::size_t index) const {
    return byteAt(entryOffset(index)) == kPresentMarker;
}

std::size_t ReportImage::entryOffset(std::size_t index) {
    checkIndex(index);
    return layout::entryOffset(index);
}

DirectoryEntry ReportImage::entry(std::size_t index) const {
    const std::size_t at = entryOffset(index);
    // The nine fields initialise the EntryFields base in its member order, and the marker comes
    // from byte 0.
    return DirectoryEntry{{byteAt(at + 1), byteAt(at + 2), byteAt(at + 3), byteAt(at + 4),
                           byteAt(at + 5), byteAt(at + 6), byteAt(at + 7), byteAt(at + 8),
                           byteAt(at + 9)},
                          byteAt(at)};
}

std::size_t ReportImage::recordOffset(std::size_t index) {
    checkIndex(index);
    return layout::recordOffset(index);
}

std::size_t ReportImage::extensionOffset(std::size_t index) {
    checkIndex(index);
    return layout::extensionOffset(index);
}

std::size_t ReportImage::pointCountOffset(std::size_t index) {
    checkIndex(index);
    return layout::pointCountOffset(index);
}

std::span<const std::uint8_t> ReportImage::bytesAt(std::size_t offset, std::size_t length) const {
    // Comparing length with what remains after offset avoids the overflow that offset + length
    // could cause.
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
        throw std::out_of_range("report image is incomplete: bytes " + std::to_string(offset) +
                                " to " + std::to_string(offset + length) + " of " +
                                std::to_string(bytes_.size()));
    }
    return bytes_.subspan(offset, length);
}

float ReportImage::value(std::size_t index, int n) const {
    if (n < 1 || n > 3) {
        throw std::out_of_range("a record holds values 1 to 3, not " + std::to_string(n));
    }
    checkIndex(index);
    return floatAt(layout::valueOffset(index, static_cast<std::size_t>(n)));
}

ExcitationCurve ReportImage::curvePoints(std::size_t index, std::uint8_t handshakeValue) const {
    ExcitationCurve curve;
    if (hasExtendedCurve(handshakeValue)) {
        const auto stored = static_cast<std::int8_t>(byteAt(pointCountOffset(index)));
        // A stored count of -3 gives 0 points, and 12 gives the ten that the layout holds.
        curve.count = static_cast<std::size_t>(
            std::clamp<int>(stored, 0, static_cast<int>(ExcitationCurve::kMaxPoints)));
        curve.fromPointCount = true;
    } else {
        curve.count = layout::kRecordPoints;
    }
    // The six-point path has not checked the index yet, and pointOffset does not check it.
    checkIndex(index);
    for (std::size_t p = 0; p < curve.count; ++p) {
        const std::size_t at = layout::pointOffset(index, p);
        curve.points[p] = CurvePoint{floatAt(at), floatAt(at + layout::kValueBytes)};
    }
    return curve;
}

std::uint8_t ReportImage::byteAt(std::size_t offset) const {
    if (offset >= bytes_.size()) {
        throw std::out_of_range("report image is incomplete: byte " + std::to_string(offset) +
                                " of " + std::to_string(bytes_.size()));
    }
    return bytes_[offset];
}

float ReportImage::floatAt(std::size_t offset) const {
    std::uint32_t bits = 0;
    for (std::size_t b = 0; b < 4; ++b) {
        // Byte b supplies bits 8b to 8b+7: bytes 00 00 80 3F give 0x3F800000, which is 1.0f.
        bits |= static_cast<std::uint32_t>(byteAt(offset + b)) << (8 * b);
    }
    return std::bit_cast<float>(bits);
}

} // namespace varne
