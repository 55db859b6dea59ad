/*
 * Checks how ReportImage reads a raw report image: where entry records and their extension records
 * lie, how values, presence markers, dates and excitation curves are decoded from them, and how a
 * short or empty image is handled. Each test assembles bytes with ReportImageBuilder, which writes
 * entries, values and raw bytes at chosen offsets, then reads them back through a ReportImage
 * built from builder.image(). The last test pins down truncateToInt, the saturating conversion
 * from double to int.
 */
#include "report/image/ReportImage.h"

#include "report/image/RecordTexts.h"
#include "report/image/ReportImageBuilder.h"
#include "report/image/SaturatingCast.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace varne {
namespace {

TEST(ReportImage, RecordsStartOnTheirBlockBoundaries) {
    // The expected offsets follow 512 × (1 + index / 10) + 48 × (index % 10): ten 48-byte records
    // per 512-byte block, so entry 17 lands at 1024 + 7 × 48 = 1360, and entry 10 skips the spare
    // bytes after entry 9's record ends at 944 + 48 = 992.
    const std::vector<std::pair<std::size_t, std::size_t>> offsets{
        {0, 512}, {5, 752}, {9, 944}, {10, 1024}, {17, 1360}, {29, 1968}};
    for (const auto& [index, offset] : offsets) {
        EXPECT_EQ(ReportImage::recordOffset(index), offset) << "entry " << index;
        // Each extension record sits a fixed 1536 bytes after its entry's record.
        EXPECT_EQ(ReportImage::extensionOffset(index), offset + 1536) << "entry " << index;
    }
    EXPECT_EQ(ReportImage::extensionOffset(29), 3504u);
}

TEST(ReportImage, ReadsLittleEndianValuesOfTheEntrysOwnRecord) {
    ReportImageBuilder builder;
    // Value n of an entry is the float at record offset + 4 × (n − 1), so entry 5's values 1 to 3
    // sit at 752, 756 and 760.
    builder.entry(5, {}).floatAt(752, 1.5f).floatAt(756, -2.0f).floatAt(760, 1e30f);
    // 10.0f written byte by byte at entry 10's record, which is not at 992.
    builder.byteAt(1024, 0x00).byteAt(1025, 0x00).byteAt(1026, 0x20).byteAt(1027, 0x41);
    const ReportImage image(builder.image());

    EXPECT_EQ(image.value(5, 1), 1.5f);
    EXPECT_EQ(image.value(5, 2), -2.0f);
    EXPECT_EQ(image.value(5, 3), 1e30f);
    EXPECT_EQ(image.value(10, 1), 10.0f);
    // Only value numbers 1 to 3 are accepted; 0 and 4 throw std::out_of_range.
    EXPECT_THROW(static_cast<void>(image.value(5, 0)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(image.value(5, 4)), std::out_of_range);
}

TEST(ReportImage, OnlyMarkerAACountsAsPresent) {
    ReportImageBuilder builder;
    // Bytes next to 0xAA, as well as 0x00 and 0xFF, must all read as absent; 0xAB differs from
    // 0xAA by a single bit.
    const std::array<std::pair<std::uint8_t, bool>, 4> markers{
        {{0xAA, true}, {0xAB, false}, {0x00, false}, {0xFF, false}}};
    for (std::size_t i = 0; i < markers.size(); ++i) {
        builder.marker(i, markers[i].first);
    }
    const ReportImage image(builder.image());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(image.isPresent(i), markers[i].second) << "marker " << int{markers[i].first};
    }
    // Index 30 lies past the last entry, 29, and throws.
    EXPECT_THROW(static_cast<void>(image.isPresent(30)), std::out_of_range);
}

TEST(ReportImage, DateBytesAreBinaryNotBcd) {
    ReportImageBuilder builder;
    // The expected texts show the byte order year since 2000, month, day, hour, minute, second,
    // test type, subtype, option; entry 1's month 0x12 reads as binary 18, not BCD 12, and
    // dateText prints it without checking its range.
    builder.entry(0, {21, 3, 9, 14, 7, 30, 8, 4, 1}).entry(1, {5, 0x12, 31, 23, 59, 0});
    const ReportImage image(builder.image());

    const DirectoryEntry e = image.entry(0);
    EXPECT_EQ(e.marker, 0xAA);
    EXPECT_EQ(e.testType, 8);
    EXPECT_EQ(e.subType, 4);
    EXPECT_EQ(e.option, 1);
    EXPECT_EQ(dateText(e), "2021-03-09 14:07:30");
    EXPECT_EQ(dateText(image.entry(1)), "2005-18-31 23:59:00");
}

// Current p and voltage 100 × p for p = 1 to 10, so any shifted or swapped point shows up in the
// comparison.
std::vector<std::pair<float, float>> tenPoints() {
    std::vector<std::pair<float, float>> points;
    for (int p = 1; p <= 10; ++p) {
        points.emplace_back(static_cast<float>(p), static_cast<float>(100 * p));
    }
    return points;
}

TEST(ReportImage, CurvePointCountDependsOnTheHandshakeValue) {
    struct Case {
        std::uint8_t handshake;
        std::int8_t pointCount;
        std::size_t points;
        bool fromPointCount;
    };
    // Handshake values 7 through 127 take the count stored with the curve, clamped to 0..10 (−1
    // and −128 give none, 11 and 127 give ten); 6, 0x80 and 0xFF ignore the count and give six
    // points.
    const std::vector<Case> cases{
        {6, 9, 6, false},    {7, 9, 9, true},   {127, 9, 9, true},  {0x80, 9, 6, false},
        {0xFF, 9, 6, false}, {7, -1, 0, true},  {7, 0, 0, true},    {7, 3, 3, true},
        {7, 10, 10, true},   {7, 11, 10, true}, {7, 127, 10, true}, {7, -128, 0, true},
    };
    const auto points = tenPoints();
    for (const Case& c : cases) {
        ReportImageBuilder builder;
        // Entry 29 is the last one, so its extension record ends at the very end of a complete
        // image.
        builder.entry(29, {0, 1, 1, 0, 0, 0, 5, 3}).curve(29, points, c.pointCount);
        const ExcitationCurve curve = ReportImage(builder.image()).curvePoints(29, c.handshake);
        SCOPED_TRACE(testing::Message()
                     << "handshake " << int{c.handshake} << ", count " << int{c.pointCount});
        EXPECT_EQ(curve.count, c.points);
        EXPECT_EQ(curve.fromPointCount, c.fromPointCount);
        for (std::size_t p = 0; p < curve.count; ++p) {
            EXPECT_EQ(curve.points[p].current, points[p].first);
            EXPECT_EQ(curve.points[p].voltage, points[p].second);
        }
    }
}

TEST(ReportImage, ShortImageIsIncompleteAndNeverReadPastItsEnd) {
    ReportImageBuilder builder;
    builder.entry(29, {}).values(29, 1, 2, 3);
    const std::vector<std::uint8_t> bytes = builder.image();

    // An image counts as complete from 3584 bytes on; one byte less is incomplete.
    EXPECT_TRUE(ReportImage(bytes).isComplete());
    EXPECT_TRUE(ReportImage{std::span(bytes).first(3584)}.isComplete());
    EXPECT_FALSE(ReportImage{std::span(bytes).first(3583)}.isComplete());

    // Entry 29's extension record starts at 3504.
    const ReportImage shortImage{std::span(bytes).first(3500)};
    // Entry 29's record at 1968 still lies inside the 3500 bytes, so presence and values read
    // normally, while the curve, which needs the extension record, throws instead of reading past
    // the end.
    EXPECT_TRUE(shortImage.isPresent(29));
    EXPECT_EQ(shortImage.value(29, 3), 3.0f);
    EXPECT_THROW(static_cast<void>(shortImage.curvePoints(29, 7)), std::out_of_range);

    // An empty span is accepted at construction; every lookup on it throws.
    const ReportImage empty(std::span<const std::uint8_t>{});
    EXPECT_FALSE(empty.isComplete());
    EXPECT_THROW(static_cast<void>(empty.isPresent(0)), std::out_of_range);
}

// Conversion truncates toward zero, saturates at the int limits for out-of-range and infinite
// input, and maps NaN to 0.
TEST(TruncateToInt, IsDefinedForEveryDouble) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const std::vector<std::pair<double, int>> cases{
        {1.9, 1},
        {-1.9, -1},
        {2147483647.9, kMax},
        {2147483648.0, kMax},
        {1e300, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
        {-2147483648.9, kMin},
        {-2147483649.0, kMin},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::nan(""), 0},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(truncateToInt(value), expected) << value;
    }
}

} // namespace
} // namespace varne
