// What varne import and varne render read: images within bounds, sidecars that may be
// unusable, and names that are bytes, not UTF-8 text.

#include "library/LibraryLocation.h"
#include "library/RecordLibrary.h"
#include "report/image/ReportImageBuilder.h"
#include "support/DemoReport.h"
#include "support/ProcessRunner.h"
#include "support/RawProcess.h"

#include <QSqlQuery>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace varne {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable path gives the text "<missing>" rather than an empty string, so a failed
    // comparison shows that the file was never there instead of looking like an empty report.
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}

void writeAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed and flushed at the end of this statement, before any varne
    // run reads the file; a failed open or write is not reported here.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string demoBytes() {
    // The demo payload is a byte container; copying it into a std::string lets it go through
    // writeAll and be joined with other bytes.
    const auto payload = test::demoPayload();
    return std::string(payload.begin(), payload.end());
}

std::string randomBytes(std::size_t size) {
    // A fixed seed writes the same bytes on every run, so a failure can be repeated exactly.
    std::mt19937 generator(42);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // Each draw keeps only the low eight bits of the generator's 32-bit value.
        c = static_cast<char>(generator());
    }
    return bytes;
}

// The downloads the library holds: their handshake values and times, oldest row first.
std::vector<std::pair<int, std::string>> downloadsIn(const fs::path& file) {
    library::LibraryLocation location;
    location.file = file;
    // Opened for reading only, so checking the library cannot add or change its rows.
    library::RecordLibrary library(location, library::RecordLibrary::Access::Read);
    QSqlQuery query(library.database());
    // A failed query is recorded as a test failure, but the function still returns, with an empty
    // list; ordering by id makes back() the newest row.
    EXPECT_TRUE(query.exec("SELECT handshake, downloaded_at FROM downloads ORDER BY id"));
    std::vector<std::pair<int, std::string>> downloads;
    while (query.next()) {
        downloads.emplace_back(query.value(0).toInt(), query.value(1).toString().toStdString());
    }
    return downloads;
}

std::string utcTextOfModificationTime(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    char text[32];
    std::tm utc{};
    // Only whole seconds are kept, converted to UTC, e.g. "2026-12-01T07:00:00Z", the form of the
    // downloaded_at values compared below; its 20 characters and the terminating NUL fit in the
    // 32-byte buffer.
    gmtime_r(&status.st_mtim.tv_sec, &utc);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

class InputBoundsTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keep concurrent runs of this binary, and each test of one run,
        // in separate directories.
        dir_ = fs::temp_directory_path() /
               ("varne_input_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run that ended before TearDown left under the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    test::RawResult varne(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {},
                          const fs::path& workingDirectory = {}) const {
        // Runs the built varne in dir_ unless another working directory is named, with extra
        // environment entries written as "NAME=value"; each run is given 20 seconds.
        return test::runRaw({test::binaryPath("varne").toStdString(),
                             arguments,
                             (workingDirectory.empty() ? dir_ : workingDirectory).string(),
                             environment,
                             {}},
                            20s);
    }

    fs::path dir_;
};

TEST_F(InputBoundsTest, ImportRefusesWhatIsNoReportImageAndAddsTheRest) {
    // 1 << 20 is 1048576 bytes, far past the 65536-byte bound in the expected message.
    writeAll(dir_ / "random.bin", randomBytes(1 << 20));
    writeAll(dir_ / "demo.bin", demoBytes());
    // 879 appended bytes give the 6000 bytes in the expected message, so the demo image itself is
    // 5121 bytes, exactly the size of a report reply.
    writeAll(dir_ / "long.bin", demoBytes() + randomBytes(879));
    // The first 100 bytes are within both bounds but end before the image does.
    writeAll(dir_ / "short.bin", demoBytes().substr(0, 100));

    const auto result = varne(
        {"import", "--library", "lib.sqlite", "random.bin", "demo.bin", "long.bin", "short.bin"});

    // One refused file is enough for exit code 1, yet the good file among them is still imported.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "demo.bin: 29 tests, 29 new\n");
    EXPECT_EQ(result.err, "varne import: random.bin: not a report image: larger than 65536 bytes\n"
                          "varne import: long.bin: not a report image: 6000 bytes, more than the "
                          "5121 of a report reply\n"
                          "varne import: short.bin: not a complete report image\n");
    // Exactly one download: the three refused files add no row.
    EXPECT_EQ(downloadsIn(dir_ / "lib.sqlite").size(), 1u);
}

// The library named as a download, however it is spelled, is never read as one.
TEST_F(InputBoundsTest, ImportRefusesTheLibraryItself) {
    writeAll(dir_ / "demo.bin", demoBytes());
    // The first import creates the library and stores the demo, so the later run finds it already
    // present.
    ASSERT_EQ(varne({"import", "--library", "lib.sqlite", "demo.bin"}).exitCode, 0);

    // A relative spelling with "./" and an absolute one name the same file; both must be
    // recognised as the library.
    const auto result = varne({"import", "--library", "lib.sqlite", "./lib.sqlite",
                               (dir_ / "lib.sqlite").string(), "demo.bin"});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "varne import: ./lib.sqlite: the record library itself, not a raw download\n"
              "varne import: " +
                  (dir_ / "lib.sqlite").string() +
                  ": the record library itself, not a raw download\n");
    // The demo after the refused names is still processed and, being present already, adds
    // nothing.
    EXPECT_EQ(result.out, "demo.bin: 29 tests, 0 new (this download is already in the library)\n");
    EXPECT_EQ(downloadsIn(dir_ / "lib.sqlite").size(), 1u);
}

TEST_F(InputBoundsTest, AnEndlessInputIsRefusedAndNothingIsWritten) {
    writeAll(dir_ / "demo.bin", demoBytes());
    // /dev/zero never ends; the expected message shows reading stops at the 65536-byte bound, well
    // within the 20-second limit.
    auto result = varne({"import", "--library", "lib.sqlite", "/dev/zero", "demo.bin"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "varne import: /dev/zero: not a report image: larger than 65536 bytes\n");
    EXPECT_EQ(result.out, "demo.bin: 29 tests, 29 new\n");

    result = varne({"render", "/dev/zero"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "varne render: /dev/zero: not a report image: larger than 65536 bytes\n");
    // The Varne_Report folder is not even created when render's only input is refused.
    EXPECT_FALSE(fs::exists(dir_ / "Varne_Report"));
}

// An image named on the command line is read as cat reads it, a FIFO too.
TEST_F(InputBoundsTest, RenderReadsAnImageFromAFifo) {
    ASSERT_EQ(::mkfifo((dir_ / "image").c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
    // thread, started before varne and joined only after varne has exited.
    std::thread writer([this] {
        std::ofstream out(dir_ / "image", std::ios::binary);
        out << demoBytes();
    });
    const auto result = varne({"render", "--output", "report.txt", "image"});
    writer.join();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readAll(dir_ / "report.txt"), test::expectedDemoTextReport().toStdString());
}

// An unusable sidecar is named with its reason, and the image is read as if it had none:
// handshake value 7 and, for the library, the file's own time.
TEST_F(InputBoundsTest, AnUnusableSidecarIsToldAndTheImageReadAsWithoutOne) {
    // Nine curve points: handshake value 7 shows the ninth, 6 does not.
    ReportImageBuilder builder;
    // The ninth point, (0.9, 90), is the one rendered as "0.900A/90.000V" at the end of each case.
    const std::vector<std::pair<float, float>> points{{0.1f, 10.f}, {0.2f, 20.f}, {0.3f, 30.f},
                                                      {0.4f, 40.f}, {0.5f, 50.f}, {0.6f, 60.f},
                                                      {0.7f, 70.f}, {0.8f, 80.f}, {0.9f, 90.f}};
    builder.entry(0, {24, 5, 14, 9, 0, 0, 5, 3, 0}).curve(0, points, 9);
    const auto payload = builder.replyPayload();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    // Each case makes a sidecar varne cannot use; those that parse say handshake 6, so the ninth
    // point still showing proves their value was not taken.
    const std::vector<Case> cases = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO)"},
        {"time",
         [](const fs::path& p) {
             // Month 13 makes the time impossible though its form is correct.
             writeAll(p, R"({"handshake": 6, "time": "2026-13-01T08:00:00+01:00"})");
         },
         "the time \"2026-13-01T08:00:00+01:00\" is no possible time"},
        {"handshake",
         [](const fs::path& p) {
             // 262 lies above 255, the top of the allowed range.
             writeAll(p, R"({"handshake": 262, "time": "2026-12-01T08:00:00+01:00"})");
         },
         "the handshake value 262 is not a whole number from -128 to 255"},
        {"types", [](const fs::path& p) { writeAll(p, R"({"handshake": 6, "port": 4})"); },
         "\"port\" is not a text"},
        {"malformed", [](const fs::path& p) { writeAll(p, R"({"handshake": 6,)"); }, "not JSON ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own image and sidecar names, so one case's sidecar never sits beside
        // another case's image.
        const fs::path image = dir_ / (std::string(c.name) + ".bin");
        writeAll(image, std::string(payload.begin(), payload.end()));
        // The sidecar shares the image's stem, with .json in place of .bin.
        const fs::path sidecar = dir_ / (std::string(c.name) + ".json");
        c.make(sidecar);
        const std::string told =
            "varne import: " + sidecar.filename().string() + " is ignored: " + c.reason;

        const auto imported = varne({"import", "--library", "lib.sqlite", image.filename()});
        EXPECT_EQ(imported.exitCode, 0) << imported.err;
        // The reason is checked at the start and the fixed phrase at the end, so the middle may
        // hold more text, such as the parser's message.
        EXPECT_TRUE(imported.err.starts_with(told)) << imported.err;
        EXPECT_TRUE(imported.err.ends_with("; the image is read as without it\n")) << imported.err;
        ASSERT_FALSE(downloadsIn(dir_ / "lib.sqlite").empty());
        // The newest row must carry handshake 7 and the image file's own modification time in UTC.
        EXPECT_EQ(downloadsIn(dir_ / "lib.sqlite").back(),
                  (std::pair{7, utcTextOfModificationTime(image)}));

        const auto rendered = varne({"render", "--output", "report.txt", image.filename()});
        EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
        // substr(14) removes "varne import: " (14 characters), so render must give the same
        // sidecar message under its own prefix.
        EXPECT_TRUE(rendered.err.starts_with("varne render: " + told.substr(14))) << rendered.err;
        EXPECT_NE(readAll(dir_ / "report.txt").find("0.900A/90.000V"), std::string::npos);
    }
}

// Names that are not UTF-8 reach the file system byte for byte, from the command line, the
// environment and the working directory, and are printed with their odd bytes as \xHH.
TEST_F(InputBoundsTest, Latin1NamesAreTheNamesUsed) {
    // The single byte \xE9 is é in Latin-1 but not a complete UTF-8 sequence, so the name cannot
    // be re-encoded without changing it.
    const fs::path work = dir_ / "atelier\xE9";
    writeAll(work / "mesure\xE9.bin", demoBytes());
    writeAll(work / "mesure\xE9.json",
             R"({"handshake": 7, "port": "/dev/ttyUSB0", "time": "2026-12-01T08:00:00+01:00"})");

    // The default library below a working directory of such a name.
    auto result = varne({"import", "mesure\xE9.bin"}, {}, work);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The name is echoed with the odd byte written as the four characters \xe9.
    EXPECT_EQ(result.out, "mesure\\xe9.bin: 29 tests, 29 new\n");
    // Without --library or VARNE_LIBRARY the library is Varne_Report/records.sqlite under the
    // working directory; the sidecar's 08:00 at +01:00 is stored as 07:00 UTC.
    EXPECT_EQ(downloadsIn(work / "Varne_Report" / "records.sqlite"),
              (std::vector<std::pair<int, std::string>>{{7, "2026-12-01T07:00:00Z"}}));

    // Libraries named by the option and by the environment.
    result = varne({"import", "--library", "biblioth\xE8que.sqlite", "mesure\xE9.bin"}, {}, work);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Space, '#' and '?' in the environment's name must survive as well.
    result = varne({"import", "mesure\xE9.bin"}, {"VARNE_LIBRARY=archiv\xE9 #1?.sqlite"}, work);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const char* library : {"biblioth\xE8que.sqlite", "archiv\xE9 #1?.sqlite"}) {
        // Each named library holds its own single download, so neither run fell back to the
        // default library.
        EXPECT_EQ(downloadsIn(work / library).size(), 1u) << library;
    }

    result = varne({"render", "--output", "rapport\xE9.txt", "mesure\xE9.bin"}, {}, work);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readAll(work / "rapport\xE9.txt"), test::expectedDemoTextReport().toStdString());
    // The printed path is absolute and escaped in every part, the folder's byte included.
    EXPECT_TRUE(result.out.ends_with("/atelier\\xe9/rapport\\xe9.txt\n")) << result.out;

    // The name holds the escape byte and a screen-clearing sequence; the expected message shows
    // them as text, so the raw byte never reaches the terminal.
    result = varne({"render", "absent\xE9\x1B[2J.bin"}, {}, work);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "varne render: cannot read absent\\xe9\\x1b[2J.bin: No such file or directory\n");
}

} // namespace
} // namespace varne
