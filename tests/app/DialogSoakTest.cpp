// One dialog left open as on a technician's desk all day, driven through many downloads from
// the simulated tester (not paced), each with a fault drawn at random: every fault the
// simulator knows, and the tester unplugged during the download and plugged in again under
// another device name. After each download the report is the new one and right, or the
// earlier one byte for byte, and the library holds exactly the tests of the downloads that
// succeeded. At the end the process holds as many file descriptors, and no more than 2 MB of
// memory more, than after the first 20 downloads.
//
// VARNE_SOAK_DOWNLOADS sets the number of downloads (default 24), VARNE_SOAK_SEED the draw
// (default: at random; printed, so that a run can be repeated). The figures are printed after
// 20 downloads, every 50 and at the end; with VARNE_SOAK_VERBOSE set, after every download.

#include "app/DialogFixture.h"
#include "base/MessageSink.h"
#include "library/RecordLibrary.h"
#include "library/SavedDownload.h"
#include "link/UiStepController.h"
#include "report/image/RecordTexts.h"
#include "report/image/ReportImage.h"
#include "report/image/ReportImageBuilder.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestRecordDecoder.h"
#include "report/text/TextReport.h"
#include "sim/FileDescriptor.h"
#include "sim/TesterSimulator.h"
#include "ui/ReportDlg.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <malloc.h>
#include <map>
#include <random>
#include <unordered_map>

namespace varne {
namespace {

using test::FakeDeviceMap;
using test::readFile;
using test::runEventsUntil;

// What a download meets: a fault of the simulator, or the tester going away during it.
struct SoakFault {
    SimulatorFault fault = SimulatorFault::None;
    bool unplugged = false;
    std::chrono::milliseconds delay{0}; // late and pause: how long; unplugged: when
    std::string name() const {
        if (unplugged) {
            return "unplugged";
        }
        return std::string(faultName(fault)) +
               (faultTakesSeconds(fault) ? "=" + std::to_string(delay.count()) + "ms" : "");
    }
    std::string kind() const { return unplugged ? "unplugged" : std::string(faultName(fault)); }
};

SoakFault drawFault(std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> kind(0, kAllSimulatorFaults.size());
    std::uniform_int_distribution<int> delayMs(100, 2500);
    SoakFault f;
    const std::size_t k = kind(random);
    if (k == kAllSimulatorFaults.size()) {
        f.unplugged = true;
    } else {
        f.fault = kAllSimulatorFaults[k];
    }
    if (f.unplugged || faultTakesSeconds(f.fault)) {
        f.delay = std::chrono::milliseconds(delayMs(random));
    }
    return f;
}

// The made-up tester's memory at download k: tests 3k .. 3k + 29, so that each download that
// succeeds adds three tests the library does not hold yet. Test n was done n hours and n % 60
// minutes after the start of 2020; even tests are pick-up tests, odd ones CT tests.
constexpr int kShift = 3;
constexpr int kTestsPerImage = 30;

std::vector<std::uint8_t> memoryAt(int k) {
    ReportImageBuilder builder;
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < kTestsPerImage; ++i) {
        const int n = kShift * k + i;
        const QDateTime when = start.addSecs(n * 3600 + (n % 60) * 60);
        EntryFields fields;
        fields.year = static_cast<std::uint8_t>(when.date().year() - 2000);
        fields.month = static_cast<std::uint8_t>(when.date().month());
        fields.day = static_cast<std::uint8_t>(when.date().day());
        fields.hour = static_cast<std::uint8_t>(when.time().hour());
        fields.minute = static_cast<std::uint8_t>(when.time().minute());
        fields.testType = n % 2 == 0 ? 0 : 5;
        const auto slot = static_cast<std::size_t>(i);
        builder.entry(slot, fields).values(slot, static_cast<float>(n), 0.5f, 1.0f);
    }
    return builder.replyPayload();
}

QByteArray textReportOf(const std::vector<std::uint8_t>& reply) {
    RecordTexts texts;
    collectRecordTexts(ReportImage(reply), SimulatorSettings::kDefaultHandshakeValue, texts);
    const std::string report = composeTextReport(texts);
    return QByteArray(report.data(), static_cast<qsizetype>(report.size()));
}

// A simulated tester serving on a thread of its own, logging nothing (a log would grow).
class Tester {
public:
    Tester()
        : simulator_(settings(), nullptr),
          outcome_(std::async(std::launch::async, [this] { return simulator_.run(); })) {}
    ~Tester() {
        simulator_.requestStop();
        outcome_.wait();
    }
    Tester(const Tester&) = delete;
    Tester& operator=(const Tester&) = delete;

    const std::string& device() const { return simulator_.devicePath(); }
    void serve(std::vector<std::uint8_t> reply, const SoakFault& fault) {
        simulator_.serve(std::move(reply),
                         {fault.unplugged ? SimulatorFault::None : fault.fault, fault.delay});
    }
    // The link-closed fault ends the tester: it has gone away.
    bool ended() const {
        return outcome_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

private:
    static SimulatorSettings settings() {
        SimulatorSettings s;
        s.reportReply = memoryAt(0);
        s.paced = false;
        return s;
    }
    TesterSimulator simulator_;
    std::future<TesterSimulator::Outcome> outcome_;
};

// Keeps the messages of the current download only: a sink that kept all would grow.
class DownloadMessages : public MessageSink {
public:
    void show(const std::string& caption, const std::string& text, MessageKind) override {
        ++count;
        saved = saved || caption == "Save Success!!!";
        last = caption.empty() ? text : caption + ": " + text;
    }
    void clear() {
        count = 0;
        saved = false;
        last.clear();
    }
    int count = 0;
    bool saved = false;
    std::string last;
};

class NoOpener : public DocumentOpener {
public:
    OpenOutcome Open(const std::filesystem::path&) override { return OpenOutcome::Opened; }
};

struct ProcessFigures {
    int fileDescriptors = 0;
    long residentKiB = 0;
    std::size_t heapInUseKiB = 0; // what the allocator holds for the program, for the log
};

// The tester's line is left open after a failed download and closed after a report, with its
// lock file, and a tester that goes away takes its pseudo-terminal with it: the descriptors of
// pseudo-terminals and lock files are not counted.
ProcessFigures processFigures() {
    ProcessFigures figures;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("/dev/pts/", 0) != 0 && target != "/dev/ptmx" &&
            target.find("/LCK..") == std::string::npos) {
            ++figures.fileDescriptors;
        }
    }
    figures.heapInUseKiB = mallinfo2().uordblks / 1024;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            figures.residentKiB = std::stol(line.substr(6));
        }
    }
    return figures;
}

int downloadsToRun() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VARNE_SOAK_DOWNLOADS", &ok);
    return ok && n > 0 ? n : 24;
}

class DialogSoakTest : public test::TemporaryWorkingDirectory {};

TEST_F(DialogSoakTest, ManyDownloadsWithFaultsKeepTheReportTheLibraryAndTheProcessHealthy) {
    const int downloads = downloadsToRun();
    bool seeded = false;
    const auto seed =
        static_cast<unsigned>(qEnvironmentVariableIntValue("VARNE_SOAK_SEED", &seeded));
    const unsigned usedSeed = seeded ? seed : static_cast<unsigned>(std::random_device{}());
    std::printf("soak: %d downloads, VARNE_SOAK_SEED=%u\n", downloads, usedSeed);
    std::mt19937 random(usedSeed);
    qunsetenv("VARNE_LIBRARY");
    copyShippedConfiguration();

    // The tests' fingerprints, known before the first download: nothing grows with the run.
    const int testCount = kShift * (downloads - 1) + kTestsPerImage;
    std::unordered_map<std::string, int> testOf;
    testOf.reserve(static_cast<std::size_t>(testCount));
    for (int k = 0; kShift * k < testCount; k += kTestsPerImage / kShift) {
        const auto decoded =
            DecodeReportImage(memoryAt(k), SimulatorSettings::kDefaultHandshakeValue);
        ASSERT_TRUE(decoded && decoded->records.size() == kTestsPerImage);
        const std::vector<TestRecord>& tests = decoded->records;
        for (std::size_t i = 0; i < tests.size(); ++i) {
            testOf.emplace(RecordFingerprint(tests[i].identityBytes),
                           kShift * k + static_cast<int>(i));
        }
    }
    std::vector<bool> held(static_cast<std::size_t>(testCount) + kTestsPerImage, false);
    std::size_t heldCount = 0;
    int succeeded = 0;

    auto tester = std::make_unique<Tester>();
    auto map = std::make_unique<FakeDeviceMap>();
    FakeDeviceMap& plugged = *map;
    plugged.port = tester->device();
    DownloadMessages messages;
    CReportDlg dialog(messages, std::move(map), std::make_unique<NoOpener>());
    dialog.show();
    dialog.textFormatButton().click();

    const QString reportPath = path("Varne_Report/Varne_Report.txt");
    library::LibraryLocation libraryAt;
    libraryAt.file = QFile::encodeName(path("Varne_Report/records.sqlite")).toStdString();
    QByteArray report = readFile(reportPath);            // none yet
    std::map<std::string, std::pair<int, int>> outcomes; // fault kind: failed, of all
    ProcessFigures atTwenty;
    QElapsedTimer clock;
    clock.start();

    FileDescriptor goneDevice;
    for (int k = 0; k < downloads; ++k) {
        // The first is a good one, so that every later fault has a report and tests to keep.
        const SoakFault fault = k == 0 ? SoakFault{} : drawFault(random);
        SCOPED_TRACE(testing::Message() << "download " << k + 1 << ", " << fault.name());
        const std::vector<std::uint8_t> memory = memoryAt(k);
        tester->serve(memory, fault);
        messages.clear();
        ASSERT_TRUE(runEventsUntil(
            [&] { return dialog.getReportButton().isEnabled() && !dialog.sharedState().busy; },
            5000))
            << dialog.getReportButton().text().toStdString();
        dialog.getReportButton().click();
        ASSERT_TRUE(dialog.sharedState().busy) << messages.last;

        if (fault.unplugged) {
            QElapsedTimer since;
            since.start();
            runEventsUntil([&] { return since.elapsed() >= fault.delay.count(); }, 10000);
            // Plugged in again under another name: the new one is made before the old goes.
            auto replugged = std::make_unique<Tester>();
            plugged.port.reset();
            // The old device's number stays taken until the download has ended, so that the
            // dialog retrying the old name finds no device, never another program's terminal.
            goneDevice = FileDescriptor(
                ::open(tester->device().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
            tester = std::move(replugged);
        }
        ASSERT_TRUE(
            runEventsUntil([&] { return !dialog.sharedState().busy && messages.count > 0; }, 30000))
            << messages.last;
        goneDevice.close();
        if (tester->ended()) {
            tester = std::make_unique<Tester>(); // link-closed: the tester went away
        }
        plugged.port = tester->device();

        const QByteArray now = readFile(reportPath);
        const QByteArray expected = textReportOf(memory);
        const bool written = now == expected;
        EXPECT_TRUE(written || now == report)
            << "neither the new report nor the earlier one; told: " << messages.last;
        EXPECT_EQ(messages.saved, written) << "told: " << messages.last;
        if (written) {
            report = now;
            ++succeeded;
            for (int n = kShift * k; n < kShift * k + kTestsPerImage; ++n) {
                if (!held[static_cast<std::size_t>(n)]) {
                    held[static_cast<std::size_t>(n)] = true;
                    ++heldCount;
                }
            }
        }
        auto& [failed, all] = outcomes[fault.kind()];
        failed += written ? 0 : 1;
        ++all;

        if (succeeded == 0) {
            EXPECT_FALSE(QFile::exists(path("Varne_Report/records.sqlite")));
        } else {
            library::RecordLibrary library(libraryAt, library::RecordLibrary::Access::Read);
            QSqlQuery query(library.database());
            ASSERT_TRUE(query.exec("SELECT fingerprint FROM records"));
            std::size_t records = 0;
            while (query.next()) {
                ++records;
                const auto test = testOf.find(query.value(0).toString().toStdString());
                ASSERT_NE(test, testOf.end()) << "a test no download held";
                EXPECT_TRUE(held[static_cast<std::size_t>(test->second)])
                    << "test " << test->second << " of no download that succeeded";
            }
            EXPECT_EQ(records, heldCount);
            ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM downloads") && query.next());
            EXPECT_EQ(query.value(0).toInt(), succeeded);
        }
        if (testing::Test::HasFatalFailure()) {
            return;
        }

        const ProcessFigures figures = processFigures();
        if (k + 1 == 20) {
            atTwenty = figures;
        }
        if ((k + 1) % 50 == 0 || k + 1 == 20 || k + 1 == downloads ||
            std::getenv("VARNE_SOAK_VERBOSE") != nullptr) {
            std::printf("soak: after %d downloads (%.0f s): %d file descriptors, %ld KiB "
                        "resident, %zu KiB heap in use, %d reports written\n",
                        k + 1, static_cast<double>(clock.elapsed()) / 1000.0,
                        figures.fileDescriptors, figures.residentKiB, figures.heapInUseKiB,
                        succeeded);
            std::fflush(stdout);
        }
        if (k + 1 == downloads && downloads > 20) {
            EXPECT_EQ(figures.fileDescriptors, atTwenty.fileDescriptors);
            EXPECT_LE(figures.residentKiB, atTwenty.residentKiB + 2048);
        }
    }
    std::printf("soak: %d downloads in %.0f s; failed, by fault:\n", downloads,
                static_cast<double>(clock.elapsed()) / 1000.0);
    for (const auto& [kind, counts] : outcomes) {
        std::printf("soak:   %-15s %4d of %4d\n", kind.c_str(), counts.first, counts.second);
    }
    EXPECT_GT(succeeded, 0) << "not one download succeeded";
}

} // namespace
} // namespace varne
