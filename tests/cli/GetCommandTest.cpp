/*
 * Runs the varne binary's get command end to end against a simulated tester that runs as a
 * separate process. Each test uses a temporary working directory and checks the reports, the raw
 * download kept under Varne_Report/raw with its JSON sidecar, the exit status and the messages.
 * The simulator's device is named either in the port file or with --port. Fault cases check their
 * exit status and that an earlier text report survives. Timing cases check the tick schedule, a
 * slow tester and how promptly the command reacts to a closed link.
 */
#include "link/UiStepController.h"
#include "report/word/DocxPackage.h"
#include "support/DemoReport.h"
#include "support/ProcessRunner.h"
#include "support/RecordingMessageSink.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace varne {
namespace {

using test::ProcessResult;
using test::SimulatorProcess;

using test::demoPayload;
using test::readFile;
using test::writeFile;

class GetCommandTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir().mkpath(path("Configure"));
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Writes the device between the markers the port file parser requires, in the local 8-bit
    // encoding.
    void writePortFile(const QString& port) {
        writeFile(path("Configure/Varne_Com.txt"),
                  "COMSTART\n" + port.toLocal8Bit() + "\nCOMEND\n");
    }

    ProcessResult get(const QStringList& options) {
        return test::runProgram(test::binaryPath("varne"), QStringList{"get"} + options,
                                dir_.path());
    }

    // Lists raw images sorted by name; each successful download adds one.
    QStringList rawImages() const {
        return QDir(path("Varne_Report/raw")).entryList({"*.bin"}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir_;
};

TEST_F(GetCommandTest, DownloadsFromTheSimulatorNamedInThePortFile) {
    SimulatorProcess simulator({"--no-pace"});
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    writePortFile(simulator.devicePath());

    const ProcessResult result = get({});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), test::expectedDemoTextReport());
    EXPECT_TRUE(result.out.contains(
        "Txt report save as " +
        QDir(dir_.path()).filePath("Varne_Report/Varne_Report.txt").toLocal8Bit()))
        << result.out.constData();

    // The raw download is kept exactly as received, with its sidecar.
    const QStringList images = rawImages();
    ASSERT_EQ(images.size(), 1);
    // The image name is eight digits, an underscore and six digits, followed by .bin.
    EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}\\.bin$").match(images[0]).hasMatch());
    const QByteArray raw = readFile(path("Varne_Report/raw/" + images[0]));
    const auto payload = demoPayload();
    EXPECT_EQ(raw, QByteArray(reinterpret_cast<const char*>(payload.data()),
                              static_cast<qsizetype>(payload.size())));
    // The sidecar shares the image's name with .json in place of .bin.
    QString sidecarName = images[0];
    sidecarName.replace(".bin", ".json");
    const QJsonObject sidecar =
        QJsonDocument::fromJson(readFile(path("Varne_Report/raw/" + sidecarName))).object();
    EXPECT_EQ(sidecar["handshake"].toInt(), 7);
    EXPECT_EQ(sidecar["port"].toString(), simulator.devicePath());
    // The sidecar records the handshake, the port, the byte count and a SHA-256 of the raw bytes.
    // The hash is checked against Qt's hash of the saved file.
    EXPECT_EQ(sidecar["bytes"].toInt(), 5121);
    EXPECT_EQ(sidecar["sha256"].toString(),
              QString(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex()));
    EXPECT_FALSE(sidecar["time"].toString().isEmpty());

    // The saved image renders to the very same report, taking the handshake from the sidecar.
    const ProcessResult rendered = test::runProgram(
        test::binaryPath("varne"),
        {"render", "--output", path("again.txt"), path("Varne_Report/raw/" + images[0])},
        dir_.path());
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err.constData();
    EXPECT_EQ(readFile(path("again.txt")), readFile(path("Varne_Report/Varne_Report.txt")));
}

TEST_F(GetCommandTest, FaithfulTimingFollowsTheDialogsTickSchedule) {
    SimulatorProcess simulator({"--no-pace"});
    // Under --faithful, --trace writes each step to standard error with its tick number, so the
    // test can check the order and spacing of the steps.
    const ProcessResult result = get({"--faithful", "--trace", "--port", simulator.devicePath()});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const QByteArray err = result.err;
    EXPECT_TRUE(err.contains("tick 1: handshake request written")) << err.constData();
    EXPECT_TRUE(err.contains("tick 3: report request written")) << err.constData();
    EXPECT_TRUE(err.contains("tick 4: report accepted, writing it")) << err.constData();
    EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), test::expectedDemoTextReport());
}

// Ctrl+C in the middle of the report reply, and varne get again at once: the rest of the
// interrupted reply still arrives, and is dropped before the new handshake goes out.
TEST_F(GetCommandTest, ADownloadInterruptedDuringTheReplyIsRetriedAtOnce) {
    SimulatorProcess simulator; // at the line's pace: the reply takes 1.33 s
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    writePortFile(simulator.devicePath());
    // One run is interrupted 200 ms into the 1.33 s reply and one at 900 ms. That leaves different
    // amounts of the old reply in flight when the second get starts.
    for (const int intoTheReplyMs : {200, 900}) {
        SCOPED_TRACE(testing::Message() << "interrupted " << intoTheReplyMs << " ms into it");
        QFile::remove(path("Varne_Report/Varne_Report.txt"));
        QProcess first;
        first.setWorkingDirectory(dir_.path());
        first.start(test::binaryPath("varne"), {"get", "--trace"});
        QByteArray trace;
        QElapsedTimer clock;
        clock.start();
        // Reads standard error until the report request is traced, giving up after 10 s. The sleep
        // below is therefore measured from the start of the reply.
        while (!trace.contains("report request written") && clock.elapsed() < 10000) {
            first.waitForReadyRead(100);
            trace += first.readAllStandardError();
        }
        ASSERT_TRUE(trace.contains("report request written")) << trace.constData();
        QThread::msleep(static_cast<unsigned long>(intoTheReplyMs));
        ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGINT), 0);
        ASSERT_TRUE(first.waitForFinished(5000));
        // CrashExit confirms the first get ended by the signal rather than finishing, and no text
        // report may exist yet.
        ASSERT_EQ(first.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        ASSERT_FALSE(QFile::exists(path("Varne_Report/Varne_Report.txt")));

        // The second get starts at once against the same simulator. On failure, the simulator's
        // log is added to the message.
        const ProcessResult again = get({});
        ASSERT_EQ(again.exitCode, 0)
            << again.err.constData() << simulator.stopAndTakeLog().constData();
        EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), test::expectedDemoTextReport());
    }
}

// The template and label files are copied from the source tree. A Word report with a generated
// name is written, no text report appears, and the raw image is still kept.
TEST_F(GetCommandTest, WritesTheWordReportFromTheTemplateWithoutOpeningIt) {
    for (const char* name : {"Varne_Report.docx", "Varne_wordlabel.abl"}) {
        ASSERT_TRUE(QFile::copy(QString(VARNE_SOURCE_ROOT) + "/res/Configure/" + name,
                                path(QString("Configure/") + name)));
    }
    SimulatorProcess simulator({"--no-pace"});
    const ProcessResult result =
        get({"--format", "docx", "--no-open", "--port", simulator.devicePath()});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const QStringList reports =
        QDir(path("Varne_Report")).entryList({"Varne_Report_*.docx"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    std::string error;
    const auto package = DocxPackage::Load(path("Varne_Report/" + reports[0]).toStdString(), error);
    ASSERT_TRUE(package) << error;
    std::string xml;
    ASSERT_TRUE(package->ReadEntry(package->mainDocumentPart(), xml, error)) << error;
    EXPECT_NE(xml.find("Winding Resistance"), std::string::npos);
    EXPECT_NE(xml.find("2024-05-14 08:14:05"), std::string::npos);
    EXPECT_FALSE(QFile::exists(path("Varne_Report/Varne_Report.txt")));
    EXPECT_EQ(rawImages().size(), 1);
}

// With standard error on a pipe, no progress line is printed.
TEST_F(GetCommandTest, ShowsProgressOnlyWhenStandardErrorIsATerminal) {
    SimulatorProcess simulator({"--no-pace"});
    const ProcessResult plain = get({"--port", simulator.devicePath()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.constData();
    EXPECT_FALSE(plain.err.contains("Receiving report"));

    // script(1) runs the command on a terminal of its own and copies what it printed.
    const QString command = test::binaryPath("varne") + " get --port " + simulator.devicePath();
    const ProcessResult onTerminal =
        test::runProgram("script", {"-qec", command, "/dev/null"}, dir_.path());
    ASSERT_EQ(onTerminal.exitCode, 0) << onTerminal.out.constData();
    EXPECT_TRUE(onTerminal.out.contains("\rReceiving report: 5121 of 5121 bytes"))
        << onTerminal.out.constData();
    EXPECT_TRUE(onTerminal.out.contains("[Getting Report...]")) << onTerminal.out.constData();
}

struct FaultCase {
    const char* fault;
    int exitCode;
    const char* message;
};

// Runs the fault test once per FaultCase with the GetCommandTest fixture.
class GetCommandFaults : public GetCommandTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(GetCommandFaults, EndWithTheirStatusAndLeaveTheEarlierReportAlone) {
    const FaultCase& c = GetParam();
    // An earlier text report is put in place, so the test can show a failed download does not
    // overwrite it.
    writeFile(path("Varne_Report/Varne_Report.txt"), "an earlier report\r\n");
    SimulatorProcess simulator({"--no-pace", "--fault", c.fault});
    ASSERT_FALSE(simulator.devicePath().isEmpty());

    const ProcessResult result = get({"--port", simulator.devicePath()});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.constData();
    EXPECT_TRUE(result.err.contains(c.message)) << result.err.constData();
    EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), "an earlier report\r\n");
}

// The link faults all end with status 3 and the same communication message. A short image ends
// with status 5, and its message gives the bytes received and expected.
INSTANTIATE_TEST_SUITE_P(
    Faults, GetCommandFaults,
    testing::Values(FaultCase{"no-reply", 3, kCommunicationFailedText},
                    FaultCase{"bad-checksum", 3, kCommunicationFailedText},
                    FaultCase{"split-reply", 3, kCommunicationFailedText},
                    FaultCase{"oversize-reply", 3, kCommunicationFailedText},
                    FaultCase{"link-closed", 3, kCommunicationFailedText},
                    FaultCase{"short-image", 5, "report image is incomplete: 2001 of 3584 bytes"}),
    [](const auto& param) {
        // gtest test names may hold only letters, digits and underscores, so dashes become
        // underscores.
        std::string name = param.param.fault;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The default timing against a tester at the real line's pace that is slow to begin its
// report reply, or pauses inside it.
class GetCommandSlowTester : public GetCommandTest,
                             public testing::WithParamInterface<const char*> {};

TEST_P(GetCommandSlowTester, StillDownloadsTheReport) {
    // No --no-pace here: the simulator keeps the real line's pace, and the fault's delay comes on
    // top of the transfer time.
    SimulatorProcess simulator({"--fault", GetParam()});
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    const ProcessResult result = get({"--port", simulator.devicePath()});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData()
                                  << simulator.stopAndTakeLog().constData();
    EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), test::expectedDemoTextReport());
    EXPECT_EQ(rawImages().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, GetCommandSlowTester, testing::Values("late=2.0", "pause=0.6"),
                         [](const auto& param) {
                             std::string name = param.param;
                             // Names each case by the text before "=", giving late and pause.
                             name = name.substr(0, name.find('='));
                             return name;
                         });

// A tester unplugged in the middle of its report reply ends the download at once, in either
// timing, instead of after the reply timer (2.5 s after the report request).
TEST_F(GetCommandTest, ATesterUnpluggedDuringTheReportEndsTheDownloadAtOnce) {
    struct Case {
        QStringList options;
        qint64 longestMs; // the reply timer would end it later
    };
    // Each bound is below the point where the reply timer would end the run. The default timing
    // must finish within 2 s and the faithful timing within 5.2 s.
    const std::vector<Case> cases{
        {{}, 2000},
        // Report request written at tick 3; failure told at tick 4, not at tick 6.
        {{"--faithful"}, 5200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        writeFile(path("Varne_Report/Varne_Report.txt"), "an earlier report\r\n");
        SimulatorProcess simulator({"--no-pace", "--fault", "link-closed"});
        ASSERT_FALSE(simulator.devicePath().isEmpty());
        QElapsedTimer clock;
        clock.start();
        const ProcessResult result = get(c.options + QStringList{"--port", simulator.devicePath()});
        const qint64 took = clock.elapsed();
        EXPECT_EQ(result.exitCode, 3) << result.err.constData();
        EXPECT_TRUE(result.err.contains(kCommunicationFailedText)) << result.err.constData();
        EXPECT_TRUE(result.err.contains("is gone (unplugged or switched off?)"))
            << result.err.constData();
        EXPECT_LT(took, c.longestMs);
        EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), "an earlier report\r\n");
    }
}

TEST_F(GetCommandTest, AnImageWithoutTestsWritesNothing) {
    // 5120 zero bytes make an image with no tests. get ends with status 4 and writes no text
    // report, but still saves the raw download.
    writeFile(path("empty.bin"), QByteArray(5120, '\0'));
    SimulatorProcess simulator({"--no-pace", "--image", path("empty.bin")});
    const ProcessResult result = get({"--port", simulator.devicePath()});
    EXPECT_EQ(result.exitCode, 4) << result.err.constData();
    EXPECT_TRUE(result.err.contains("Report is not found in the tester!!!"));
    EXPECT_FALSE(QFile::exists(path("Varne_Report/Varne_Report.txt")));
    EXPECT_EQ(rawImages().size(), 1) << "the download itself is kept";
}

TEST_F(GetCommandTest, WithoutATesterNothingStarts) {
    struct Case {
        QStringList options;
        const char* reason;
    };
    // The first case has no port file, since SetUp writes none. The second names a port that does
    // not exist, and its reason must appear as well.
    const std::vector<Case> cases{
        {{}, nullptr},
        {{"--port", "/dev/varne-no-such-port"}, "no such port: /dev/varne-no-such-port"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = get(c.options);
        EXPECT_EQ(result.exitCode, 2) << result.err.constData();
        EXPECT_TRUE(result.err.contains("Tester can not be found!")) << result.err.constData();
        if (c.reason != nullptr) {
            EXPECT_TRUE(result.err.contains(c.reason)) << result.err.constData();
        }
    }
    // Without a tester, get must not create the Varne_Report folder at all.
    EXPECT_FALSE(QFile::exists(path("Varne_Report")));
}

TEST_F(GetCommandTest, RejectsBadUsage) {
    // An unknown format, an extra argument and an unknown option each end with status 1.
    for (const QStringList& options :
         {QStringList{"--format", "rtf"}, QStringList{"extra"}, QStringList{"--bogus"}}) {
        EXPECT_EQ(get(options).exitCode, 1) << options.join(' ').toStdString();
    }
}

} // namespace
} // namespace varne
