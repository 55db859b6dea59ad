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
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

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

    // Where a user browsing for files would find the library's own.
    QString libraryFolder() const {
        return GetParam() == Engine::SQLite
                   ? QFileInfo(QString::fromStdString(location().file)).absolutePath()
                   : dir_.path();
    }

    // Opens the file dialog of the window's `action`, goes to `folder` as a user would, waits
    // until the dialog has listed the folder's files and told their types, and cancels it.
    // `shown`: how many files the folder holds, at least.
    void browseInFileDialogOf(const char* action, const QString& folder, int shown = 1) {
        bool browsed = false;
        QTimer look; // gone with this function, should the action show no dialog
        look.setSingleShot(true);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << action << " showed no file dialog";
                return;
            }
            // The dialog may go on listing after this returns: the flag is shared, not on this
            // stack. A dialog that starts in the folder (the last one visited) may have listed
            // it already: its rows say so, every file shown (as a user looking for one may ask;
            // the dialog tells the types of the files it hides too).
            dialog->setNameFilter(QStringLiteral("All files (*)"));
            auto listed = std::make_shared<bool>(false);
            QFileSystemModel* files = dialog->findChild<QFileSystemModel*>();
            QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog,
                             [listed, folder](const QString& loaded) {
                                 *listed = *listed || QDir(loaded) == QDir(folder);
                             });
            dialog->setDirectory(folder);
            EXPECT_TRUE(waitFor(
                [&] { return *listed || files->rowCount(files->index(folder)) >= shown; }, 10000))
                << folder.toStdString();
            QTest::qWait(100);
            dialog->reject();
            browsed = true;
        });
        look.start(0);
        window_.action(action)->trigger();
        EXPECT_TRUE(browsed) << action;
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
            // Selected as a click would, whatever modifier keys an earlier test left pressed.
            window_.table().selectionModel()->setCurrentIndex(window_.model().index(2, 0),
                                                              QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
            window_.changes().assignTests(
                "North/Bay 1/Feeder relay",
                window_.changes().testsOf({window_.model().rowAt(2)->fingerprint}), false);
            ASSERT_FALSE(toldReadError()) << window_.messageBar().text().toStdString();
        }
        browseInFileDialogOf("export", libraryFolder());
        EXPECT_EQ(windowExport("before.csv").toStdString(),
                  varne("export", {"--format", "csv"}).out.toStdString());
        browseInFileDialogOf("import", libraryFolder());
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
        EXPECT_EQ(windowExport("after.csv").toStdString(),
                  varne("export", {"--format", "csv"}).out.toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsLiveLibraryTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

// The window's file dialogs tell a file's type by its name: they open none of the files they
// show. Closing a file this program opened would end every lock it holds on that file, the open
// library's among them. The folder holds another library's files, which the window itself never
// opens, and a file of a type its name does not tell.
class RecordsFileDialogTest : public RecordsLiveLibraryTest {};

TEST_P(RecordsFileDialogTest, FileDialogsOpenNoFileTheyShow) {
    ASSERT_EQ(varne("import", {saveDownload("a.bin", 0, 30, 8)}).exitCode, 0);
    openWindow();
    const QString folder = path("elsewhere");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"other.sqlite", "other.sqlite-wal", "other.sqlite-shm", "notes.zzq"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3");
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    const auto opened = [watch] {
        QStringList names;
        alignas(inotify_event) char events[4096];
        for (ssize_t length; (length = read(watch, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0) {
                    names << QString::fromLocal8Bit(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    };

    for (const char* action : {"export", "import"}) {
        SCOPED_TRACE(action);
        browseInFileDialogOf(action, folder, 4);
        EXPECT_EQ(opened().join(QStringLiteral(", ")).toStdString(), "") << "files it opened";
    }
    // Qt's own dialog opens them all, so the watch above would have seen it.
    bool listed = false;
    QFileDialog plain(&window_, QString(), folder);
    plain.setOption(QFileDialog::DontUseNativeDialog);
    QObject::connect(plain.findChild<QFileSystemModel*>(), &QFileSystemModel::directoryLoaded,
                     &plain, [&] { listed = true; });
    plain.open();
    ASSERT_TRUE(waitFor([&] { return listed; }, 10000));
    QTest::qWait(100);
    plain.reject();
    EXPECT_FALSE(opened().isEmpty());
    close(watch);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsFileDialogTest, testing::Values(Engine::SQLite),
                         engineName);

// The window used for a while as a technician uses it (assigning, exporting, printing, filtering,
// assessing again) while other programs import downloads, assign tests and read the library.
// VARNE_SOAK_SECONDS sets how long (75 s by default); the test is labelled "soak" to be run
// for longer on its own.
class RecordsSoakTest : public RecordsLiveLibraryTest {};

TEST_P(RecordsSoakTest, SoakWithOtherProgramsImportingAssigningAndReading) {
    const int seconds = qEnvironmentVariableIsSet("VARNE_SOAK_SECONDS")
                            ? qEnvironmentVariableIntValue("VARNE_SOAK_SECONDS")
                            : 75;
    constexpr int kTestsPerDownload = 30;
    constexpr int kDistinctTests = 24 * 30; // every hour of November
    ASSERT_EQ(varne("import", {saveDownload("d0.bin", 0, kTestsPerDownload, 0)}).exitCode, 0);
    for (const char* asset : {"North/Bay 1/Feeder relay", "North/Bay 1/CT 1", "South/Bay 2/CT 2"}) {
        ASSERT_EQ(varne("asset", {"add", asset}).exitCode, 0);
    }
    ASSERT_EQ(varne("expect", {"North/Bay 1/CT 1", "--test-kind", "CT Test", "--quantity", "Ratio",
                               "--min", "0"})
                  .exitCode,
              0)
        << "an expectation to assess on";
    openWindow();
    qlonglong total = kTestsPerDownload;
    const QStringList kinds{"", "CT Test", "Pick Up"};

    QElapsedTimer clock;
    clock.start();
    for (int round = 1; clock.elapsed() < seconds * 1000LL; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        // Another program imports a download while the window works.
        const int first = (round * kTestsPerDownload) % kDistinctTests;
        const bool adds = round * kTestsPerDownload < kDistinctTests;
        QProcess importing;
        importing.setWorkingDirectory(dir_.path());
        importing.start(binaryPath("varne"), {"import", "--library", libraryUrl(),
                                              saveDownload(QStringLiteral("d%1.bin").arg(round),
                                                           first, kTestsPerDownload, round % 24)});
        QProcess reading;
        reading.setWorkingDirectory(dir_.path());
        reading.start(binaryPath("varne"), {"history", "--library", libraryUrl()});

        // The window: a filter, an assignment, an assessment, a print of two rows.
        const QString kind = kinds[round % kinds.size()];
        records::RecordFilterBar& bar = window_.filterBar();
        bar.kindBox()->setCurrentIndex(kind.isEmpty() ? 0 : bar.kindBox()->findText(kind));
        if (window_.model().rowCount() > 2) {
            const int row = round % window_.model().rowCount();
            window_.table().selectRow(row);
            if (const auto test = window_.model().rowAt(row)) {
                window_.changes().assignTests(round % 2 == 0 ? "North/Bay 1/CT 1"
                                                             : "North/Bay 1/Feeder relay",
                                              window_.changes().testsOf({test->fingerprint}), true);
            }
            window_.action("assessAgain")->trigger();
            window_.jobs().waitUntilEnded();
            window_.table().selectRow(0);
            window_.table().selectionModel()->select(window_.model().index(1, 0),
                                                     QItemSelectionModel::Select |
                                                         QItemSelectionModel::Rows);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path("printed.pdf"));
            EXPECT_TRUE(window_.printTo(printer));
        }
        EXPECT_FALSE(toldReadError()) << window_.messageBar().text().toStdString();

        ASSERT_TRUE(waitFor([&] { return importing.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(importing.exitCode(), 0) << importing.readAllStandardError().constData();
        ASSERT_TRUE(waitFor([&] { return reading.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(reading.exitCode(), 0) << reading.readAllStandardError().constData();
        if (adds) {
            total += kTestsPerDownload;
        }
        QElapsedTimer shown;
        shown.start();
        EXPECT_TRUE(showsTotal(total)) << window_.statusText().toStdString();
        EXPECT_LT(shown.elapsed(), kShowsWithinMs + 500);

        // Another program assigns a test; the window's export is then varne export's.
        ASSERT_EQ(
            varne("assign",
                  {"South/Bay 2/CT 2", "--move", "--kind", "Pick Up", "--since",
                   QStringLiteral("2026-11-%1").arg(1 + round % 28, 2, 10, QChar('0')), "--until",
                   QStringLiteral("2026-11-%1").arg(1 + round % 28, 2, 10, QChar('0'))})
                .exitCode,
            0);
        window_.table().selectRow(0);
        QStringList twin{"--format", "csv"};
        if (!kind.isEmpty()) {
            twin << "--kind" << kind;
        }
        EXPECT_EQ(windowExport("window.csv").toStdString(),
                  varne("export", twin).out.toStdString());
        browseInFileDialogOf(round % 2 == 0 ? "export" : "import", libraryFolder());
        EXPECT_FALSE(toldReadError()) << window_.messageBar().text().toStdString();
        if (HasFailure()) {
            return;
        }
        RecordProperty("rounds", round);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsSoakTest, testing::Values(Engine::SQLite), engineName);

} // namespace
} // namespace varne::test
