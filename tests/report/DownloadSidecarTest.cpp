/*
 * Tests the small JSON sidecar kept beside a raw download image. SidecarText writes a
 * RawImageRecord's handshake value, port and local time, and ParseSidecar reads them back or fills
 * a reason. ReadSidecar finds the sidecar through SidecarPath and checks its file type and size
 * before reading it. The first three tests parse in memory. The last two use a per-test directory
 * on disk, ending with RawImageArchive::store, which must choose a free name for each image and
 * write a readable sidecar beside it.
 */
#include "report/files/DownloadSidecar.h"

#include "report/files/RawImageArchive.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varne {
namespace {

namespace fs = std::filesystem;

// QDateTime equality compares instants only. The check that offsetFromUtc is 3600 seconds
// therefore also proves the +01:00 offset itself came back, not just the same moment.
TEST(DownloadSidecarTest, WhatTheArchiveWritesReadsBackFieldByField) {
    RawImageRecord record;
    record.handshakeValue = 0xFB; // the tester's -5
    record.port = "/dev/ttyUSB0";
    record.localTime = QDateTime::fromString("2026-12-01T08:30:05+01:00", Qt::ISODate);
    const std::vector<std::uint8_t> payload(5121, 0x5A);

    std::string reason;
    const auto parsed = ParseSidecar(SidecarText(record, payload), reason);

    ASSERT_TRUE(parsed) << reason;
    EXPECT_EQ(parsed->handshakeValue, 0xFB);
    EXPECT_EQ(parsed->port, "/dev/ttyUSB0");
    EXPECT_EQ(parsed->localTime, record.localTime);
    EXPECT_EQ(parsed->localTime.offsetFromUtc(), 3600);

    // A record without a time is written without one, and reads back so.
    record.localTime = QDateTime();
    // The same reason string is reused. It is only read when a parse fails.
    const auto timeless = ParseSidecar(SidecarText(record, payload), reason);
    ASSERT_TRUE(timeless) << reason;
    EXPECT_FALSE(timeless->localTime.isValid());
    EXPECT_EQ(timeless->handshakeValue, 0xFB);
}

// With no handshake the parsed value is 7 and the port stays empty. A negative handshake comes
// back as its byte: -1 gives 255 and -128 gives 128, the 8-bit two's complement. A time far in the
// future with a +14:00 offset must still count as valid.
TEST(DownloadSidecarTest, FieldsItLacksKeepTheirDefaults) {
    struct Case {
        const char* text;
        std::uint8_t handshake;
        bool timed;
    };
    for (const Case& c : {Case{"{}", 7, false}, Case{R"({"handshake": -1})", 255, false},
                          Case{R"({"handshake": -128, "time": "2026-12-01T08:30:05Z"})", 128, true},
                          Case{R"({"time": "9999-12-31T23:59:59+14:00"})", 7, true}}) {
        std::string reason;
        const auto parsed = ParseSidecar(c.text, reason);
        ASSERT_TRUE(parsed) << c.text << ": " << reason;
        EXPECT_EQ(parsed->handshakeValue, c.handshake) << c.text;
        EXPECT_EQ(parsed->localTime.isValid(), c.timed) << c.text;
        EXPECT_EQ(parsed->port, "") << c.text;
    }
}

// Each case must make ParseSidecar fail with an exact reason. A value of the wrong JSON type names
// its field. A number that is no byte count, no whole value from -128 to 255, or no real calendar
// time is quoted back. 1e300 is quoted at full round-trip precision.
TEST(DownloadSidecarTest, AnUnusableOneSaysWhy) {
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        // Qt words what is wrong with the JSON; the byte where it goes wrong is ours.
        {"not json", "not JSON ("},
        {R"({"handshake": 7)", "not JSON ("},
        {"", "not JSON ("},
        {"[7]", "not a JSON object"},
        {R"({"handshake": "7"})", "\"handshake\" is not a number"},
        {R"({"handshake": null})", "\"handshake\" is not a number"},
        {R"({"port": 7})", "\"port\" is not a text"},
        {R"({"time": 20261201})", "\"time\" is not a text"},
        {R"({"bytes": "5121"})", "\"bytes\" is not a number"},
        {R"({"sha256": []})", "\"sha256\" is not a text"},
        {R"({"bytes": -1})", "\"bytes\" is not a count of bytes"},
        {R"({"handshake": 256})", "the handshake value 256 is not a whole number from -128 to 255"},
        {R"({"handshake": -129})",
         "the handshake value -129 is not a whole number from -128 to 255"},
        {R"({"handshake": 7.5})", "the handshake value 7.5 is not a whole number from -128 to 255"},
        {R"({"handshake": 1e300})",
         "the handshake value 1.0000000000000001e+300 is not a whole number from -128 to 255"},
        {R"({"time": "2026-02-30T10:00:00+01:00"})",
         "the time \"2026-02-30T10:00:00+01:00\" is no possible time"},
        {R"({"time": "2026-12-01T25:00:00Z"})",
         "the time \"2026-12-01T25:00:00Z\" is no possible time"},
        {R"({"time": "yesterday"})", "the time \"yesterday\" is no possible time"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(ParseSidecar(c.text, reason)) << c.text;
        // A reason ending in '(' marks the JSON-syntax cases. Qt's wording after it varies, so
        // only the prefix and a " at byte " position are required.
        if (c.reason.ends_with('(')) {
            EXPECT_TRUE(reason.starts_with(c.reason) &&
                        reason.find(" at byte ") != std::string::npos)
                << c.text << ": " << reason;
        } else {
            EXPECT_EQ(reason, c.reason) << c.text;
        }
    }
}

// Each test gets its own directory, named after the test and removed both before and after. A run
// that stopped early therefore cannot leave files that disturb the next one.
class SidecarFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("varne-sidecar-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// Only a regular file of a sidecar's size is read: anything else is named with its reason, at
// once, without being opened or waited on.
TEST_F(SidecarFileTest, OnlyARegularFileOfBoundedSizeIsRead) {
    const fs::path image = dir_ / "download.bin";
    // With nothing at the sidecar path the status is Absent, which is kept apart from Ignored.
    EXPECT_EQ(ReadSidecar(image).status, SidecarReading::Status::Absent);

    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    // Each case puts something other than a readable sidecar at the sidecar path. Opening a FIFO
    // for reading would block until a writer came, and /dev/zero never ends. The link case expects
    // the type of the link's target, a character device, so the type is judged after following the
    // link.
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO)"},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); },
         "not a regular file (a directory)"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file (a character device)"},
        {"70 KB of JSON",
         [](const fs::path& p) {
             // The JSON here is well formed, so only its size, over 70 KiB, can make it Ignored.
             std::ofstream(p) << R"({"port": ")" << std::string(70 * 1024, 'x') << R"("})";
         },
         "larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        // Every case makes something at the same sidecar name, so whatever the previous case left
        // must be removed first.
        const fs::path sidecar = SidecarPath(image);
        fs::remove_all(sidecar);
        c.make(sidecar);
        const SidecarReading reading = ReadSidecar(image);
        EXPECT_EQ(reading.status, SidecarReading::Status::Ignored) << c.what;
        EXPECT_EQ(reading.reason, c.reason) << c.what;
        // The message must name the sidecar path and the reason, and say the image is still read
        // without it.
        EXPECT_EQ(reading.ignoredMessage(), sidecar.string() + " is ignored: " + c.reason +
                                                "; the image is read as without it")
            << c.what;
    }

    fs::remove_all(SidecarPath(image));
    // A sidecar holding only some of the fields is still read, and read() reports that success.
    std::ofstream(SidecarPath(image)) << R"({"handshake": 5, "port": "COM4"})";
    const SidecarReading reading = ReadSidecar(image);
    ASSERT_TRUE(reading.read()) << reading.reason;
    EXPECT_EQ(reading.record.handshakeValue, 5);
    EXPECT_EQ(reading.record.port, "COM4");
}

// The archive keeps each download under a name of its own, its sidecar beside it.
TEST_F(SidecarFileTest, TheArchiveNeverWritesOverAnotherDownload) {
    RawImageRecord record;
    record.localTime = QDateTime::fromString("2026-12-01T08:30:05+01:00", Qt::ISODate);
    const std::vector<std::uint8_t> first(5121, 1);
    const std::vector<std::uint8_t> second(5121, 2);
    // A sidecar without its image holds the first name: it belongs to another download.
    std::ofstream(dir_ / "20261201_083005.json") << "{}";
    // One error string serves both store calls and is only looked at if one of them fails.
    std::string error;
    RawImageArchive archive(dir_);
    // The record's time 2026-12-01 08:30:05 gives the stem 20261201_083005. A lone sidecar already
    // holds that stem, so the first image is expected to take _2. The second store, with the same
    // time, must not reuse _2 and takes _3.
    const auto one = archive.store(first, record, error);
    const auto two = archive.store(second, record, error);
    ASSERT_TRUE(one && two) << error;
    EXPECT_EQ(one->filename(), "20261201_083005_2.bin");
    EXPECT_EQ(two->filename(), "20261201_083005_3.bin");
    // Each image must hold only its own byte value, proving neither store overwrote the other.
    // Each must also have a sidecar that reads back the record's time.
    for (const auto& [image, byte] : {std::pair{*one, 1}, std::pair{*two, 2}}) {
        std::ifstream in(image, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(bytes, std::string(5121, static_cast<char>(byte)));
        const SidecarReading sidecar = ReadSidecar(image);
        ASSERT_TRUE(sidecar.read()) << sidecar.reason;
        EXPECT_EQ(sidecar.record.localTime, record.localTime);
    }
}

} // namespace
} // namespace varne
