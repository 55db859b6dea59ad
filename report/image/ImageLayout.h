#pragma once

#include "link/DownloadReplies.h"

#include <cstddef>
#include <cstdint>

// Where everything lies in a report image: the one description that the image view reads through
// and the image builder (tests, the simulator's demo image) writes through.
namespace varne::layout {

// The whole report memory as downloaded; the layout reads its first kLayoutSize bytes.
inline constexpr std::size_t kImageSize = kReportMemoryLength;

// The directory: 30 entries of ten bytes from offset 0, in the order marker, year, month, day,
// hour, minute, second, test type, subtype, option.
inline constexpr std::size_t kEntryCount = 30;
inline constexpr std::size_t kEntrySize = 10;
inline constexpr std::uint8_t kPresentMarker = 0xAA;

// One 48-byte record per entry; each block of ten records starts on a 512-byte boundary after
// the directory block. A record holds three single-precision values, little-endian, or the
// first six points of an excitation curve (current, then voltage).
inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kRecordSize = 48;
inline constexpr std::size_t kRecordsPerBlock = 10;
inline constexpr std::size_t kValueCount = 3;
inline constexpr std::size_t kValueBytes = 4;
inline constexpr std::size_t kPointBytes = 2 * kValueBytes;
inline constexpr std::size_t kRecordPoints = 6;

// The extension record of an entry, 1536 bytes after its record: four more curve points and,
// with the ten-point layout, the signed point count.
inline constexpr std::size_t kExtensionDistance = 1536;
inline constexpr std::size_t kExtensionPoints = 4;
inline constexpr std::size_t kPointCountOffset = 32;

// The bytes the layout reads: the directory block, three record blocks and their extensions.
inline constexpr std::size_t kLayoutSize = 3584;

constexpr std::size_t entryOffset(std::size_t index) {
    return index * kEntrySize;
}
constexpr std::size_t recordOffset(std::size_t index) {
    return kBlockSize * (index / kRecordsPerBlock + 1) + kRecordSize * (index % kRecordsPerBlock);
}
constexpr std::size_t extensionOffset(std::size_t index) {
    return recordOffset(index) + kExtensionDistance;
}
constexpr std::size_t pointCountOffset(std::size_t index) {
    return extensionOffset(index) + kPointCountOffset;
}
// Value n (1..3) of entry `index`.
constexpr std::size_t valueOffset(std::size_t index, std::size_t n) {
    return recordOffset(index) + kValueBytes * (n - 1);
}
// Curve point p (0..9) of entry `index`: the first six in the record, the rest in the extension.
constexpr std::size_t pointOffset(std::size_t index, std::size_t p) {
    return p < kRecordPoints ? recordOffset(index) + kPointBytes * p
                             : extensionOffset(index) + kPointBytes * (p - kRecordPoints);
}

static_assert(pointCountOffset(kEntryCount - 1) < kLayoutSize);
static_assert(pointOffset(kEntryCount - 1, kRecordPoints + kExtensionPoints - 1) + kPointBytes <=
              kLayoutSize);
static_assert(kLayoutSize <= kImageSize);

} // namespace varne::layout
