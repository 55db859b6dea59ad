/*
 * Tests the identity bytes that decoding gives each test record, and the fingerprint made from
 * them. imageWith builds a report image with one test at a chosen slot, neighbour tests every
 * third slot and stray bytes that differ per seed; recordAt decodes the image with a handshake
 * value and picks that slot's record. The tests check that the identity does not depend on the
 * slot or surrounding bytes, depends on the handshake only for test type 5 sub type 3, changes for
 * exactly the bytes decoding reads, and that RecordFingerprint gives a lowercase SHA-256 hex
 * string.
 */
#include "report/image/ReportImage.h"
#include "report/image/ReportImageBuilder.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestRecordDecoder.h"
#include "sim/DemoImage.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace varne {
namespace {

// The first six fields are fixed, so cases differ only in test type, sub type and option.
EntryFields fieldsOf(std::uint8_t testType, std::uint8_t subType, std::uint8_t option) {
    return EntryFields{24, 5, 14, 9, 30, 15, testType, subType, option};
}

const std::vector<std::pair<float, float>> kTenPoints{{0.5F, 10}, {1, 20}, {1.5F, 30}, {2, 40},
                                                      {2.5F, 50}, {3, 60}, {3.5F, 70}, {4, 80},
                                                      {4.5F, 90}, {5, 100}};

std::optional<TestRecord> recordAt(const std::vector<std::uint8_t>& image, std::size_t slot,
                                   std::uint8_t handshake) {
    // Decodes the whole image each call and moves out the record for the slot, or gives nullopt
    // when the slot holds none.
    for (TestRecord& r : DecodeTestRecords(ReportImage(image), handshake)) {
        if (r.slot == slot) {
            return std::move(r);
        }
    }
    return std::nullopt;
}

// One test written at `slot` with some other tests around it.
std::vector<std::uint8_t> imageWith(std::size_t slot, const EntryFields& fields,
                                    std::int8_t pointCount, std::size_t neighbourSeed) {
    ReportImageBuilder builder;
    // Neighbours sit every third slot except the test's own, with a first value that depends on
    // the seed, so each image differs around the test.
    for (std::size_t i = 0; i < ReportImage::kEntryCount; i += 3) {
        if (i != slot) {
            builder.entry(i, fieldsOf(2, 0, 0))
                .values(i, 0.1F * static_cast<float>(i + neighbourSeed), 7, 8);
        }
    }
    builder.entry(slot, fields).values(slot, 1.25F, 16.0F, 0.75F);
    // Only test type 5 sub type 3 carries a curve, built from the first pointCount of the ten
    // points.
    if (fields.testType == 5 && fields.subType == 3) {
        builder.curve(slot, kTenPoints, pointCount);
    }
    // Bytes no layout reads, different in every image.
    builder.byteAt(300 + neighbourSeed, 0x5A).byteAt(4000 + neighbourSeed, 0xA5);
    return builder.image();
}

TEST(TestIdentity, SameTestSameBytesInAnySlotAndDownload) {
    struct Case {
        const char* what;
        EntryFields fields;
        std::int8_t pointCount;
    };
    const std::vector<Case> cases{
        {"pick up", fieldsOf(0, 1, 3), 0},
        {"auto test", fieldsOf(10, 2, 0), 0},
        {"unknown test", fieldsOf(77, 4, 4), 0},
        {"ten-point curve", fieldsOf(5, 3, 0), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::vector<std::uint8_t>> first;
        std::size_t seed = 0;
        // Seeds 1 to 6, one per slot, so every image differs outside the test being compared.
        for (const std::size_t slot : {0U, 5U, 9U, 10U, 22U, 29U}) {
            const auto record = recordAt(imageWith(slot, c.fields, c.pointCount, ++seed), slot, 7);
            ASSERT_TRUE(record.has_value());
            if (!first) {
                first = record->identityBytes;
            }
            EXPECT_EQ(record->identityBytes, *first) << "slot " << slot;
        }
    }
}

TEST(TestIdentity, TheHandshakeCountsOnlyWhereItChangesTheReading) {
    const auto image = imageWith(4, fieldsOf(0, 0, 0), 0, 1);
    EXPECT_EQ(recordAt(image, 4, 6)->identityBytes, recordAt(image, 4, 7)->identityBytes);

    // The same bytes read as six points and as a ten-point curve of six are two readings.
    const auto curve = imageWith(4, fieldsOf(5, 3, 0), 6, 1);
    EXPECT_NE(recordAt(curve, 4, 6)->identityBytes, recordAt(curve, 4, 7)->identityBytes);
    // Both readings give the same number of points, so the difference lies in which bytes are
    // read, not in the curve length.
    EXPECT_EQ(recordAt(curve, 4, 6)->curve.size(), recordAt(curve, 4, 7)->curve.size());
}

// Each byte of the image, changed on its own, changes the identity of the test exactly when the
// decoding of that test reads it.
TEST(TestIdentity, EveryReadByteCountsAndNoOtherDoes) {
    struct Case {
        const char* what;
        std::size_t slot;
        EntryFields fields;
        std::uint8_t handshake;
        std::int8_t pointCount;
    };
    const std::vector<Case> cases{
        {"three values", 7, fieldsOf(0, 0, 0), 7, 0},
        {"three values, last block", 29, fieldsOf(8, 4, 1), 7, 0},
        {"unknown test", 3, fieldsOf(13, 0, 0), 7, 0},
        {"six-point curve", 12, fieldsOf(5, 3, 0), 6, 9},
        {"ten-point curve of eight", 12, fieldsOf(5, 3, 0), 7, 8},
        {"ten-point curve of three", 0, fieldsOf(5, 3, 0), 7, 3},
        {"ten-point curve of one", 0, fieldsOf(5, 3, 0), 7, 1},
        {"ten-point count beyond ten", 21, fieldsOf(5, 3, 0), 7, 12},
        {"negative count", 21, fieldsOf(5, 3, 0), 7, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t entry = ReportImage::entryOffset(c.slot);
        const std::size_t record = ReportImage::recordOffset(c.slot);
        const std::size_t extension = ReportImage::extensionOffset(c.slot);
        std::set<std::size_t> read;
        // Entry bytes 1 to 9 are read; byte 0 is the marker skipped below.
        for (std::size_t b = 1; b < 10; ++b) {
            read.insert(entry + b);
        }
        // With handshake 7 the count is clamped to 0..10: 8 points read 48 record bytes and 16
        // extension bytes, 12 clamps to 10 and reads 48 and 32, 1 reads 12 and none, and -1 reads
        // 12 and none; with handshake 6 the curve reads a fixed 48 bytes and no count byte.
        std::size_t recordBytes = 12;
        std::size_t extensionBytes = 0;
        if (c.fields.testType == 5 && c.fields.subType == 3) {
            if (c.handshake == 7) {
                read.insert(ReportImage::pointCountOffset(c.slot));
                const std::size_t count =
                    static_cast<std::size_t>(std::clamp<int>(c.pointCount, 0, 10));
                recordBytes = std::max<std::size_t>(12, 8 * std::min<std::size_t>(count, 6));
                extensionBytes = count > 6 ? 8 * (count - 6) : 0;
            } else {
                recordBytes = 48;
            }
        }
        for (std::size_t b = 0; b < recordBytes; ++b) {
            read.insert(record + b);
        }
        for (std::size_t b = 0; b < extensionBytes; ++b) {
            read.insert(extension + b);
        }

        const std::vector<std::uint8_t> image = imageWith(c.slot, c.fields, c.pointCount, 2);
        const std::vector<std::uint8_t> identity =
            recordAt(image, c.slot, c.handshake)->identityBytes;
        for (std::size_t offset = 0; offset < image.size(); ++offset) {
            if (offset == entry) {
                continue; // the marker: changed, the entry holds no test
            }
            std::vector<std::uint8_t> changed = image;
            // Flips the lowest bit of one byte at a time across the whole image.
            changed[offset] ^= 0x01;
            const auto record2 = recordAt(changed, c.slot, c.handshake);
            // The changed image must still decode a record at the slot, so every difference is
            // seen in the identity and not as a missing record.
            ASSERT_TRUE(record2.has_value()) << offset;
            if (read.contains(offset)) {
                EXPECT_NE(record2->identityBytes, identity) << "read byte " << offset;
            } else {
                EXPECT_EQ(record2->identityBytes, identity) << "unread byte " << offset;
            }
        }
    }
}

TEST(TestIdentity, FingerprintIsLowercaseSha256OfTheIdentity) {
    // Two standard vectors, for the empty input and for "abc", pin both the hash and its lowercase
    // hex form.
    EXPECT_EQ(RecordFingerprint({}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
    EXPECT_EQ(RecordFingerprint(abc),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const std::vector<std::uint8_t> image = demoReportImage();
    std::set<std::string> fingerprints;
    for (const TestRecord& r : DecodeTestRecords(ReportImage(image), 7)) {
        fingerprints.insert(RecordFingerprint(r.identityBytes));
    }
    // The demo image's records give 29 distinct fingerprints.
    EXPECT_EQ(fingerprints.size(), 29U);
}

} // namespace
} // namespace varne
