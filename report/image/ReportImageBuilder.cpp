/*
 * Builds a report image in memory through the layout offsets, with chainable setters that each
 * return the builder. Every write ends in byteAt, whose bounds-checked access throws
 * std::out_of_range past the image. replyPayload appends the check byte to a copy, so the image
 * can still be changed and used again.
 */
#include "report/image/ReportImageBuilder.h"

#include "link/CheckByte.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace varne {

// Zero-filled, so every entry starts absent until entry or marker writes it.
ReportImageBuilder::ReportImageBuilder() : image_(kImageSize, 0) {}

ReportImageBuilder& ReportImageBuilder::entry(std::size_t index, const EntryFields& f) {
    if (index >= kEntryCount) {
        throw std::out_of_range("directory entry index");
    }
    // The present marker is written as well, so a built entry always counts as present.
    const std::array<std::uint8_t, layout::kEntrySize> bytes{layout::kPresentMarker,
                                                             f.year,
                                                             f.month,
                                                             f.day,
                                                             f.hour,
                                                             f.minute,
                                                             f.second,
                                                             f.testType,
                                                             f.subType,
                                                             f.option};
    std::copy(bytes.begin(), bytes.end(),
              image_.begin() + static_cast<long>(layout::entryOffset(index)));
    return *this;
}

// Any marker value can be set here, so entries that are not present can be built too.
ReportImageBuilder& ReportImageBuilder::marker(std::size_t index, std::uint8_t value) {
    if (index >= kEntryCount) {
        throw std::out_of_range("directory entry index");
    }
    return byteAt(layout::entryOffset(index), value);
}

ReportImageBuilder& ReportImageBuilder::values(std::size_t index, float value1, float value2,
                                               float value3) {
    return floatAt(layout::valueOffset(index, 1), value1)
        .floatAt(layout::valueOffset(index, 2), value2)
        .floatAt(layout::valueOffset(index, 3), value3);
}

ReportImageBuilder& ReportImageBuilder::curve(std::size_t index,
                                              std::span<const std::pair<float, float>> points,
                                              std::int8_t pointCount) {
    if (index >= kEntryCount) {
        throw std::out_of_range("directory entry index");
    }
    if (points.size() > ExcitationCurve::kMaxPoints) {
        throw std::out_of_range("an excitation curve holds at most ten points");
    }
    for (std::size_t p = 0; p < points.size(); ++p) {
        // Points from index 6 on land in the extension record, through pointOffset.
        const std::size_t base = layout::pointOffset(index, p);
        floatAt(base, points[p].first).floatAt(base + layout::kValueBytes, points[p].second);
    }
    // The count is written for every curve, even one later read under a six-point handshake; -1 is
    // stored as 0xFF.
    return byteAt(layout::pointCountOffset(index), std::bit_cast<std::uint8_t>(pointCount));
}

ReportImageBuilder& ReportImageBuilder::floatAt(std::size_t offset, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (std::size_t b = 0; b < 4; ++b) {
        // Low byte first, the order in which ReportImage::floatAt reads it back.
        byteAt(offset + b, static_cast<std::uint8_t>(bits >> (8 * b)));
    }
    return *this;
}

ReportImageBuilder& ReportImageBuilder::byteAt(std::size_t offset, std::uint8_t value) {
    image_.at(offset) = value;
    return *this;
}

std::vector<std::uint8_t> ReportImageBuilder::replyPayload() const {
    std::vector<std::uint8_t> payload = image_;
    // The check byte is computed over the image alone and added after its last byte.
    payload.push_back(checkByte(image_));
    return payload;
}

} // namespace varne
