/*
 * Runs the built varne binary's render subcommand as a child process on report images written into
 * a fresh temporary directory, then checks its exit code, its standard output and error, and the
 * files it leaves behind. ReportImageBuilder makes the images, and pickUpPayload gives one Pick Up
 * record whose text form is kPickUpReport, so most tests compare the written file with that
 * constant byte for byte. Each test gets its own QTemporaryDir, which is also the child's working
 * directory, so relative paths such as the default Varne_Report/ folder resolve inside it. The
 * exit codes seen here are 0 for success, 1 for bad usage, 4 for an image without tests and 5 for
 * a report that cannot be read in full or written.
 */
#include "report/image/ReportImageBuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace varne {
namespace {

// The exit code and the decoded standard output and error of one varne run, as render returns
// them.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Lines of the text report end in CR LF, so these constants and every expected report below carry
// \r\n.
const QByteArray kHeader =
    "---------------------Varne Series Relay Tester Test Report--------------------\r\n";
const QByteArray kSeparator =
    "-------------------------------------------------------------------\r\n";

// One Pick Up record, as the text report shows it.
const QByteArray kPickUpReport = kHeader + kSeparator +
                                 "Pick Up\r\n AC-I1\r\n2021-03-09 14:07:30\r\n"
                                 "Pick up:  1.500A\r\nDrop off:  1.250A\r\nRatio:  0.750\r\n" +
                                 kSeparator;

std::vector<std::uint8_t> pickUpPayload() {
    ReportImageBuilder builder;
    builder.entry(4, {21, 3, 9, 14, 7, 30, 0, 0, 0}).values(4, 1.5f, 1.25f, 0.75f);
    return builder.replyPayload();
}

// The build tree's varne; VARNE_BIN_DIR points elsewhere when set.
QString varneProgram() {
    const QString dir = qEnvironmentVariable("VARNE_BIN_DIR", VARNE_BUILD_BIN_DIR);
    return dir + "/varne";
}

class RenderCommandTest : public testing::Test {
protected:
    // A directory that could not be made would leave every path below pointing nowhere, so the
    // test stops here.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeImage(const QString& name, const std::vector<std::uint8_t>& bytes) const {
        writeFile(name, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size())));
    }
    QByteArray readFile(const QString& name) const {
        QFile file(path(name));
        // A missing file reads as the text <missing>, so a comparison with the expected report
        // bytes fails and shows why, instead of matching an empty result.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The optional inChild runs in the child after the fork and before varne is executed, which
    // lets a test set limits and signal handling for varne alone. Each wait allows ten seconds. A
    // crash, or a signal that kills varne, fails the NormalExit check, and the exit code and
    // output are read only after the run ends.
    Outcome render(const QStringList& options,
                   const std::function<void()>& inChild = nullptr) const {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        if (inChild) {
            process.setChildProcessModifier(inChild);
        }
        process.start(varneProgram(), QStringList{"render"} + options);
        EXPECT_TRUE(process.waitForStarted(10000))
            << "cannot start " << varneProgram().toStdString();
        EXPECT_TRUE(process.waitForFinished(10000)) << "varne render did not finish";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    QTemporaryDir dir_;
};

TEST_F(RenderCommandTest, WritesTheReportByteForByte) {
    writeImage("report.bin", pickUpPayload());
    // The directory of a name the user gives is never made: a missing one fails the write.
    const Outcome mistyped = render({"--output", "ouy/mine.txt", "report.bin"});
    // Exit 5 is the write failure, and the message names the missing folder as it was typed.
    EXPECT_EQ(mistyped.exitCode, 5);
    EXPECT_TRUE(mistyped.err.contains("the directory ouy is not there"))
        << mistyped.err.toStdString();
    EXPECT_FALSE(QDir(path("ouy")).exists());
    // Only once out/ exists does the second run succeed, writing to a name relative to the working
    // directory.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("out"));

    const Outcome outcome = render({"--output", "out/mine.txt", "report.bin"});

    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(readFile("out/mine.txt"), kPickUpReport);
    // The success line names the file by its absolute path, which is why the expected text is
    // built with path() rather than from the relative option.
    EXPECT_EQ(outcome.out, "Save Success!!!: Txt report save as " + path("out/mine.txt") + "\n");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(RenderCommandTest, DefaultPathIsBelowTheWorkingDirectory) {
    writeImage("report.bin", pickUpPayload());

    // Without --output, the text report lands in Varne_Report/Varne_Report.txt below the working
    // directory, in a folder the run makes itself.
    const Outcome outcome = render({"--format", "txt", "report.bin"});

    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(readFile("Varne_Report/Varne_Report.txt"), kPickUpReport);
}

TEST_F(RenderCommandTest, AcceptsAnyImageLengthThatHoldsTheLayout) {
    std::vector<std::uint8_t> bytes = pickUpPayload();
    // XOR with 0xFF changes the last byte whatever its value, so the image carries a wrong check
    // byte, yet it still renders.
    bytes.back() ^= 0xFF; // the check byte is not verified
    writeImage("bad-check.bin", bytes);
    // 3584 is the length the incomplete-image error asks for, so this image has exactly the layout
    // and nothing past it, and it gives the same report.
    bytes.resize(3584);
    writeImage("layout-only.bin", bytes);

    for (const QString image : {"bad-check.bin", "layout-only.bin"}) {
        const Outcome outcome = render({"--output", image + ".txt", image});
        EXPECT_EQ(outcome.exitCode, 0) << image.toStdString();
        EXPECT_EQ(readFile(image + ".txt"), kPickUpReport) << image.toStdString();
    }
}

TEST_F(RenderCommandTest, HandshakeChoosesTheCurveLayout) {
    ReportImageBuilder builder;
    const std::vector<std::pair<float, float>> points{{1, 10}, {2, 20}, {3, 30},
                                                      {4, 40}, {5, 50}, {6, 60}};
    // The same six points print as three with no option and with 7, and as six with 6, 200 and -1,
    // as the cases below expect.
    builder.entry(0, {21, 1, 1, 0, 0, 0, 5, 3, 0}).curve(0, points, 3);
    writeImage("curve.bin", builder.replyPayload());

    const QByteArray sixPoints = "1.000A/10.000V   2.000A/20.000V\r\n"
                                 "3.000A/30.000V   4.000A/40.000V\r\n"
                                 "5.000A/50.000V   6.000A/60.000V\r\n";
    // In this layout every point is followed by three spaces, even the last one on a line, whereas
    // the six-point layout puts spaces only between the two points of a line.
    const QByteArray threePoints = "1.000A/10.000V   2.000A/20.000V   \r\n3.000A/30.000V   \r\n";
    const std::vector<std::pair<QStringList, QByteArray>> cases{
        {{}, threePoints},
        {{"--handshake", "7"}, threePoints},
        {{"--handshake", "6"}, sixPoints},
        {{"--handshake", "200"}, sixPoints}, // a negative byte
        {{"--handshake", "-1"}, sixPoints},
    };
    // Every run writes over c.txt, so each case reads the file from its own run; endsWith with the
    // closing separator pins the points as the last lines of the record.
    for (const auto& [handshake, result] : cases) {
        const Outcome outcome = render(handshake + QStringList{"--output", "c.txt", "curve.bin"});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        EXPECT_TRUE(readFile("c.txt").endsWith(result + kSeparator))
            << handshake.join(' ').toStdString() << "\n"
            << readFile("c.txt").toStdString();
    }
}

TEST_F(RenderCommandTest, BadUsageWritesNothing) {
    writeImage("report.bin", pickUpPayload());
    // Each case must exit 1 with a message: no image, two images, a missing file, a directory, an
    // unknown format or option, and handshake values that are refused. 256 and -129 fail here,
    // while 200 and -1 pass in HandshakeChoosesTheCurveLayout.
    const std::vector<QStringList> cases{
        {},
        {"report.bin", "report.bin"},
        {"missing.bin"},
        {"."},
        {"--format", "doc", "report.bin"},
        {"--handshake", "abc", "report.bin"},
        {"--handshake", "256", "report.bin"},
        {"--handshake", "-129", "report.bin"},
        {"--unknown", "report.bin"},
    };
    for (const QStringList& options : cases) {
        const Outcome outcome = render(options);
        EXPECT_EQ(outcome.exitCode, 1) << options.join(' ').toStdString();
        EXPECT_FALSE(outcome.err.isEmpty()) << options.join(' ').toStdString();
    }
    // Checked once after all the cases: none of the failed runs made the default report folder.
    EXPECT_FALSE(QDir(path("Varne_Report")).exists());
}

TEST_F(RenderCommandTest, HelpExplainsEveryOption) {
    const Outcome outcome = render({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    for (const char* word : {"--handshake", "--format", "--output", "IMAGE", "Exit status"}) {
        EXPECT_TRUE(outcome.out.contains(word)) << word;
    }
}

TEST_F(RenderCommandTest, ImageWithoutTestsIsNoReport) {
    // A builder with no entries still yields a full image, one that holds no test; varne reports
    // it with exit 4 and creates nothing.
    writeImage("empty.bin", ReportImageBuilder().replyPayload());

    const Outcome outcome = render({"empty.bin"});

    EXPECT_EQ(outcome.exitCode, 4);
    EXPECT_EQ(outcome.err, "Report is not found in the tester!!!\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(QDir(path("Varne_Report")).exists());
}

TEST_F(RenderCommandTest, FailuresLeaveTheEarlierReportIntact) {
    writeImage("report.bin", pickUpPayload());
    ASSERT_EQ(render({"report.bin"}).exitCode, 0);
    const QString report = "Varne_Report/Varne_Report.txt";

    // Cut to 100 bytes, the image fails with exit 5 and a message that gives both the length read
    // and the 3584 bytes required.
    std::vector<std::uint8_t> shortImage = pickUpPayload();
    shortImage.resize(100);
    writeImage("short.bin", shortImage);
    Outcome outcome = render({"short.bin"});
    EXPECT_EQ(outcome.exitCode, 5);
    EXPECT_EQ(outcome.err, "report image is incomplete: 100 of 3584 bytes\n");

    writeImage("empty.bin", ReportImageBuilder().replyPayload());
    EXPECT_EQ(render({"empty.bin"}).exitCode, 4);

    // A full report that outgrows the file size limit fails half-way through writing.
    ReportImageBuilder full;
    // Thirty records make the report outgrow the 1024-byte limit set below.
    for (std::size_t i = 0; i < 30; ++i) {
        full.entry(i, {}).values(i, 1.0f, 2.0f, 3.0f);
    }
    writeImage("full.bin", full.replyPayload());
    outcome = render({"full.bin"}, [] {
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE returns an error instead of the signal
        // killing varne, so the run ends normally with exit 5; both settings apply to the child
        // alone.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(outcome.exitCode, 5);
    EXPECT_TRUE(outcome.err.contains(path(report))) << outcome.err.toStdString();

    // The earlier report still holds its first content and is the only file in the folder, so the
    // failed write left no partial or extra file behind.
    EXPECT_EQ(readFile(report), kPickUpReport);
    EXPECT_EQ(QDir(path("Varne_Report")).entryList(QDir::Files), QStringList{"Varne_Report.txt"});
}

TEST_F(RenderCommandTest, UnwritablePathSaysWhereAndWhy) {
    writeImage("report.bin", pickUpPayload());
    // A regular file named blocker stands where a folder is needed, so blocker/report.txt cannot
    // be made, and the file's own content must survive untouched.
    writeFile("blocker", "a regular file");

    const Outcome outcome = render({"--output", "blocker/report.txt", "report.bin"});

    EXPECT_EQ(outcome.exitCode, 5);
    EXPECT_TRUE(outcome.err.contains("blocker/report.txt")) << outcome.err.toStdString();
    EXPECT_EQ(readFile("blocker"), "a regular file");
}

} // namespace
} // namespace varne
