/*
 * Tests reading a selection of tests in batches through RecordBatches, and the PDF export's
 * response to Ctrl-C, on both engines. The batch test opens a writer and a reader at once. It
 * checks that batches match a single full read and exclude what the writer adds after the batches
 * were created. The Ctrl-C test signals a running export once its temporary file appears and
 * checks that nothing is written.
 */
#include "LibraryCommandTest.h"
#include "MadeTests.h"
#include "library/Notes.h"
#include "library/RecordBatches.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <signal.h>

namespace varne::test {
namespace {

using PdfExportCommandTest = LibraryCommandTest;

// Collects the fingerprints that visit yields, in the order it yields them.
std::vector<std::string> fingerprintsOf(library::RecordBatches& batches) {
    std::vector<std::string> seen;
    batches.visit([&](const library::LibraryRecord& test) { seen.push_back(test.fingerprint); });
    return seen;
}

// The tests of a selection read a batch at a time are those read at once, in the same order and
// in full; what other programs add meanwhile (tests, notes) is not among them, however often they
// are read.
TEST_P(PdfExportCommandTest, BatchesReadEveryTestInOrderInOneSnapshot) {
    library::RecordLibrary writer(location(), library::RecordLibrary::Access::Write);
    writer.addDownload(madeDownload(1), madeTests(0, 600));
    library::RecordLibrary reader(location(), library::RecordLibrary::Access::Read);
    const auto whole = library::SelectRecords(reader, {}, library::RecordDetail::Full);
    // The batches are created before the writer adds 10 more tests and a note, so none of those
    // may appear when they are read.
    library::RecordBatches batches(reader, {});
    writer.addDownload(madeDownload(2), madeTests(600, 10));
    library::AddNote(writer, library::SelectTestKeys(writer, {}).back(), "tester", "Added since");
    // 600 and not 610: the tests added since are not counted.
    ASSERT_EQ(batches.size(), 600u);
    std::size_t index = 0;
    batches.visit([&](const library::LibraryRecord& test) {
        ASSERT_LT(index, whole.size());
        const library::LibraryRecord& expected = whole[index++];
        EXPECT_EQ(test.fingerprint, expected.fingerprint) << index;
        EXPECT_EQ(test.record.heading, expected.record.heading) << index;
        EXPECT_EQ(test.record.quantities.size(), expected.record.quantities.size()) << index;
        EXPECT_EQ(test.downloads, expected.downloads) << index;
        // The made tests have no notes, so any note here would be the one added since.
        EXPECT_TRUE(test.notes.empty()) << index;
    });
    EXPECT_EQ(index, 600u);

    std::vector<std::string> reversed = fingerprintsOf(batches);
    std::reverse(reversed.begin(), reversed.end());
    // putInOrder takes a list of fingerprints, and visit then yields the tests in that order.
    batches.putInOrder(reversed);
    EXPECT_EQ(fingerprintsOf(batches), reversed);
}

// Ctrl-C while a PDF is made stops it: nothing is written, no temporary file is left and the
// earlier file is as it was.
TEST_P(PdfExportCommandTest, CtrlCStopsAPdfAndWritesNothing) {
    {
        // The block closes the writer before the export starts; 2000 tests give the export enough
        // work to still be running when the signal arrives.
        library::RecordLibrary writer(location(), library::RecordLibrary::Access::Write);
        writer.addDownload(madeDownload(1), madeTests(0, 2000));
    }
    writeFile(path("report.pdf"), "an earlier report\n");
    QProcess varne;
    varne.setWorkingDirectory(dir_.path());
    varne.start(binaryPath("varne"),
                {"export", "--library", libraryUrl(), "--format", "pdf", "--output", "report.pdf"});
    ASSERT_TRUE(varne.waitForStarted());
    const auto temporaries = [&] {
        return QDir(dir_.path()).entryList({".varne-*.tmp"}, QDir::Files | QDir::Hidden);
    };
    QElapsedTimer waited;
    waited.start();
    // Polls every 5 ms until a temporary file appears, the export ends or 60 seconds pass.
    while (temporaries().isEmpty() && varne.state() == QProcess::Running &&
           waited.elapsed() < 60000) {
        QThread::msleep(5);
    }
    ASSERT_FALSE(temporaries().isEmpty()) << "the PDF was never begun";
    ::kill(static_cast<pid_t>(varne.processId()), SIGINT);
    ASSERT_TRUE(varne.waitForFinished(60000));
    EXPECT_EQ(varne.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 128 + SIGINT means the program handled the signal and exited itself,
    // rather than being killed by it.
    EXPECT_EQ(varne.exitCode(), 128 + SIGINT) << varne.readAllStandardError().constData();
    EXPECT_EQ(readFile(path("report.pdf")), QByteArray("an earlier report\n"));
    EXPECT_TRUE(temporaries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, PdfExportCommandTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
