// The records window open on a library that other programs change meanwhile: `varne import`,
// `varne assign` and `varne export` run as processes of their own while the window reads,
// exports and assigns. Every download they add shows within seconds, the window never reads a
// torn library, and its export is always `varne export`'s.

#include "RecordsWindowFixture.h"
#include "records/LibraryChanges.h"
#include "records/MessageBar.h"
#include "records/RecordFilterBar.h"
#include "records/RecordTableModel.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPrinter>
#include <QProcessEnvironment>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

// How long a download another program adds may take to show.
constexpr int kShowsWithinMs = 3000;

class RecordsLiveLibraryTest : public RecordsWindowFixture {
protected:
    // The window's export of what it shows, in `format`.
    QByteArray windowExport(const QString& name) {
        const QString file = path(name);
        EXPECT_TRUE(window_.exportTo(file)) << window_.messageBar().text().toStdString();
        return readFile(file);
    }

    // Waits until the window shows `total` tests of the library, its status bar too.
    bool showsTotal(qlonglong total) {
        return waitFor(
            [&] {
                return window_.model().totalCount() == total &&
                       window_.statusText().contains(QStringLiteral(" of %1").arg(total));
            },
            kShowsWithinMs);
    }

    // What the export's file dialog does to the files of the folder it shows: it reads the first
    // bytes of each to tell its type (and closes it again, which ends every lock the process
    // held on that file).
    void fileDialogLooksAtTheLibrary() {
        if (GetParam() != Engine::SQLite) {
            return;
        }
        QMimeDatabase types;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString file = location().file.c_str() + QString::fromLatin1(suffix);
            if (QFile::exists(file)) {
                types.mimeTypeForFile(file, QMimeDatabase::MatchContent);
            }
        }
    }

    bool toldReadError() {
        return window_.messageBar().isVisible() &&
               window_.messageBar().kind() == records::MessageBar::Kind::Error;
    }
};

// What a technician did: an export from the window, `varne export` in a shell, then a new
// download imported by `varne import`, once with a test assigned in the window first.
TEST_P(RecordsLiveLibraryTest, ADownloadImportedAfterExportsShowsAndIsExported) {
    ASSERT_EQ(varne("import", {saveDownload("a.bin", 0, 30, 8)}).exitCode, 0);
    ASSERT_EQ(varne("asset", {"add", "North/Bay 1/Feeder relay", "--kind", "relay"}).exitCode, 0);
    openWindow();

    for (const bool assignFirst : {false, true}) {
        SCOPED_TRACE(assignFirst ? "a test assigned in the window first" : "exports only");
        const int first = assignFirst ? 60 : 30;
        if (assignFirst) {
            window_.table().selectRow(2);
            window_.changes().assignTests(
                "North/Bay 1/Feeder relay",
                window_.changes().testsOf({window_.model().rowAt(2)->fingerprint}), false);
            ASSERT_FALSE(toldReadError()) << window_.messageBar().text().toStdString();
        }
        EXPECT_EQ(windowExport("before.csv"), varne("export", {"--format", "csv"}).out);
        fileDialogLooksAtTheLibrary();
        const ProcessResult shell = varne("export", {"--format", "csv"});
        ASSERT_EQ(shell.exitCode, 0) << shell.err.constData();
        ASSERT_EQ(varne("import", {saveDownload(QStringLiteral("n%1.bin").arg(first), first, 30,
                                                10 + first / 30)})
                      .exitCode,
                  0);
        const qlonglong total = first + 30;
        ASSERT_TRUE(showsTotal(total)) << window_.statusText().toStdString();
        EXPECT_EQ(window_.model().rowCount(), total);
        EXPECT_FALSE(toldReadError()) << window_.messageBar().text().toStdString();
        EXPECT_EQ(windowExport("after.csv"), varne("export", {"--format", "csv"}).out);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsLiveLibraryTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
